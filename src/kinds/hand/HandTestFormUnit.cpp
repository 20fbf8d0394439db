#include "kinds/hand/HandTestFormUnit.h"

#include <string>

#include "device/TestCardTimes.h"
#include "kinds/hand/BaseHandUnit.h"
#include "ui_HandTestFormUnit.h"

namespace {

// Runs one tag operation with an emptied number; the number that came back.
std::string TagOperation(bool (TBaseHand::*operation)(std::string&)) {
  std::string handNo;
  if (HandDriver != nullptr) (HandDriver->*operation)(handNo);
  return handNo;
}

}  // namespace

THandTestForm::THandTestForm(TClock clock, QWidget* parent)
    : TDeviceTestDialog(parent), Ui_(std::make_unique<Ui::THandTestForm>()) {
  Ui_->setupUi(this);
  SetDeviceButtons({Ui_->OpenPortBtn, Ui_->beepBtn, Ui_->ClosePortBtn, Ui_->WriteCardBtn,
                    Ui_->ReadCardBtn, Ui_->EraseCardBtn});
  connect(Ui_->OpenPortBtn, &QPushButton::clicked, this, &THandTestForm::OpenPortBtnClick);
  connect(Ui_->beepBtn, &QPushButton::clicked, this, &THandTestForm::beepBtnClick);
  connect(Ui_->ClosePortBtn, &QPushButton::clicked, this, &THandTestForm::ClosePortBtnClick);
  connect(Ui_->ReadCardBtn, &QPushButton::clicked, this, &THandTestForm::ReadCardBtnClick);
  connect(Ui_->WriteCardBtn, &QPushButton::clicked, this, &THandTestForm::WriteCardBtnClick);
  connect(Ui_->EraseCardBtn, &QPushButton::clicked, this, &THandTestForm::EraseCardBtnClick);
  const TTestCardTimes times = InitialTestCardTimes(clock());
  Ui_->CheckInDateTimeTxt->setText(QString::fromStdString(times.CheckIn));
  Ui_->CheckOutDateTimeTxt->setText(QString::fromStdString(times.CheckOut));
}

THandTestForm::~THandTestForm() = default;

void THandTestForm::OpenPortBtnClick() {
  RunOnDevice([] {
    if (HandDriver != nullptr) HandDriver->OpenPort();
  });
}

void THandTestForm::beepBtnClick() {
  RunOnDevice([] {
    if (HandDriver != nullptr) HandDriver->Beep();
  });
}

void THandTestForm::ClosePortBtnClick() {
  RunOnDevice([] {
    if (HandDriver != nullptr) HandDriver->ClosePort();
  });
}

void THandTestForm::ReadCardBtnClick() {
  auto handNo = std::make_shared<std::string>();
  RunOnDevice([handNo] { *handNo = TagOperation(&TBaseHand::ReadHand); },
              [this, handNo] { Ui_->HandNoTxt->setText(QString::fromStdString(*handNo)); });
}

void THandTestForm::WriteCardBtnClick() {
  RunOnDevice([] { TagOperation(&TBaseHand::IssueHand); });
}

void THandTestForm::EraseCardBtnClick() {
  RunOnDevice([] { TagOperation(&TBaseHand::EraseHand); });
}

void ShowHandTestForm() {
  THandTestForm form;
  form.exec();
}
