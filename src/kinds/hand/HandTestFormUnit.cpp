/*
 * Lets an operator work the encoder from a window. Each button's click hands a lambda to
 * RunOnDriver, which supplies the device's driver; only the read has a second step, which shows
 * the number.
 */
#include "kinds/hand/HandTestFormUnit.h"

#include <string>

#include "device/TestCardTimes.h"
#include "kinds/hand/BaseHandUnit.h"
#include "ui_HandTestFormUnit.h"

namespace {

// Runs one tag operation with an emptied number; the number that came back.
std::string TagOperation(TBaseHand& driver, bool (TBaseHand::*operation)(std::string&)) {
  // The operation's true or false is dropped, so a failed read shows whatever number the driver
  // left, or an empty field.
  std::string handNo;
  (driver.*operation)(handNo);
  return handNo;
}

}  // namespace

THandTestForm::THandTestForm(THandDevice& device, TClock clock, QWidget* parent)
    : TDeviceTestDialog(&device.Worker(), parent),
      Ui_(std::make_unique<Ui::THandTestForm>()),
      Device_(device) {
  // Creates the widgets, so it must come before any use of the Ui_ members below.
  Ui_->setupUi(this);
  SetDeviceButtons({Ui_->OpenPortBtn, Ui_->beepBtn, Ui_->ClosePortBtn, Ui_->WriteCardBtn,
                    Ui_->ReadCardBtn, Ui_->EraseCardBtn});
  ConnectPortButtons(Device_, Ui_->OpenPortBtn, Ui_->beepBtn, Ui_->ClosePortBtn);
  connect(Ui_->ReadCardBtn, &QPushButton::clicked, this, &THandTestForm::ReadCardBtnClick);
  connect(Ui_->WriteCardBtn, &QPushButton::clicked, this, &THandTestForm::WriteCardBtnClick);
  connect(Ui_->EraseCardBtn, &QPushButton::clicked, this, &THandTestForm::EraseCardBtnClick);
  const TTestCardTimes times = InitialTestCardTimes(clock());
  Ui_->CheckInDateTimeTxt->setText(QString::fromStdString(times.CheckIn));
  Ui_->CheckOutDateTimeTxt->setText(QString::fromStdString(times.CheckOut));
}

// Defined here, where the generated form class is complete; the header only declares it, and
// unique_ptr needs the full type to delete it.
THandTestForm::~THandTestForm() = default;

void THandTestForm::ReadCardBtnClick() {
  // Both lambdas share ownership of the string, because this method's locals may be gone when they
  // run. The first fills it, the second shows it.
  auto handNo = std::make_shared<std::string>();
  RunOnDriver(
      Device_,
      [handNo](TBaseHand& driver) { *handNo = TagOperation(driver, &TBaseHand::ReadHand); },
      [this, handNo] { Ui_->HandNoTxt->setText(QString::fromStdString(*handNo)); });
}

void THandTestForm::WriteCardBtnClick() {
  RunOnDriver(Device_, [](TBaseHand& driver) { TagOperation(driver, &TBaseHand::IssueHand); });
}

void THandTestForm::EraseCardBtnClick() {
  RunOnDriver(Device_, [](TBaseHand& driver) { TagOperation(driver, &TBaseHand::EraseHand); });
}

void ShowHandTestForm(THandDevice& device) {
  THandTestForm form(device);
  // Blocks until the window closes, so the form can live on the stack.
  form.exec();
}
