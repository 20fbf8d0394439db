/*
 * Connects the buttons of the encoder test window to work on the device. Click handlers read the
 * edits in the window first, then hand the work to RunOnDevice or RunOnDriver, and a read puts its
 * number back into the window afterwards. The card rules themselves are in WriteTestCard and
 * ReadTestCard.
 */
#include "kinds/door/DoorlockTestFormUnit.h"

#include "kinds/door/BaseDoorlockUnit.h"
#include "kinds/door/DoorlockKind.h"
#include "kinds/door/DoorlockTestUnit.h"
#include "ui_DoorlockTestFormUnit.h"

TDoorlockTestForm::TDoorlockTestForm(TDoorlockDevice& device, TClock clock, QWidget* parent)
    : TDeviceTestDialog(&device.Worker(), parent),
      Ui_(std::make_unique<Ui::TDoorlockTestForm>()),
      Device_(device),
      Clock_(std::move(clock)) {
  // Has to come first: the widgets used below exist only once this has run.
  Ui_->setupUi(this);
  SetDeviceButtons({Ui_->OpenPortBtn, Ui_->beepBtn, Ui_->ClosePortBtn, Ui_->WriteCardBtn,
                    Ui_->ReadCardBtn, Ui_->EraseCardBtn});
  ConnectPortButtons(Device_, Ui_->OpenPortBtn, Ui_->beepBtn, Ui_->ClosePortBtn);
  connect(Ui_->ReadCardBtn, &QPushButton::clicked, this, &TDoorlockTestForm::ReadCardBtnClick);
  connect(Ui_->EraseCardBtn, &QPushButton::clicked, this, &TDoorlockTestForm::EraseCardBtnClick);
  connect(Ui_->WriteCardBtn, &QPushButton::clicked, this, &TDoorlockTestForm::WriteCardBtnClick);
  // Calls the member, since the clock parameter was moved from in the initialiser list.
  const TTestCardTimes times = InitialTestCardTimes(Clock_());
  Ui_->CheckInDateTimeTxt->setText(QString::fromStdString(times.CheckIn));
  Ui_->CheckOutDateTimeTxt->setText(QString::fromStdString(times.CheckOut));
}

// Defined here because the unique_ptr needs the complete Ui type, which the header only declares.
TDoorlockTestForm::~TDoorlockTestForm() = default;

void TDoorlockTestForm::ReadCardBtnClick() {
  // Shared by both callbacks, so the number outlives this function whichever of them finishes
  // last.
  auto cardNo = std::make_shared<uint64_t>(0);
  RunOnDevice([&device = Device_, cardNo] { *cardNo = ReadTestCard(device.Driver()); },
              [this, cardNo] { Ui_->CardNoTxt->setText(QString::number(*cardNo)); });
}

void TDoorlockTestForm::EraseCardBtnClick() {
  RunOnDriver(Device_, [](TBaseDoorlock& driver) { driver.EraseCard(); });
}

void TDoorlockTestForm::WriteCardBtnClick() {
  TTestCard card;
  card.BuildingCode = Ui_->RoomBuildingCodeTxt->text().toStdString();
  card.FloorCode = Ui_->RoomFloorCodeTxt->text().toStdString();
  card.RoomCode = Ui_->RoomNoTxt->text().toStdString();
  card.CheckIn = Ui_->CheckInDateTimeTxt->text().toStdString();
  card.CheckOut = Ui_->CheckOutDateTimeTxt->text().toStdString();
  card.IsCopy = Ui_->IsCopyCheckBox->isChecked();
  // The card is captured by value, so the work does not touch the edits. The window's clock
  // replaces the one in a local copy of the parts.
  RunOnDevice([&device = Device_, card, clock = Clock_] {
    TDoorlockParts parts = device.Parts();
    parts.Clock = clock;
    WriteTestCard(card, parts);
  });
}

void ShowDoorlockTestForm(TDoorlockDevice& device) {
  TDoorlockTestForm form(device);
  form.exec();
}
