#include "kinds/member/MemberTestFormUnit.h"

#include <string>

#include "kinds/member/BaseMemberUnit.h"
#include "kinds/member/MemberTestUnit.h"
#include "ui_MemberTestFormUnit.h"

TMemberTestForm::TMemberTestForm(TMemberDevice& device, QWidget* parent)
    : TDeviceTestDialog(&device.Worker(), parent),
      Ui_(std::make_unique<Ui::TMemberTestForm>()),
      Device_(device) {
  Ui_->setupUi(this);
  SetDeviceButtons({Ui_->OpenPortBtn, Ui_->beepBtn, Ui_->ClosePortBtn, Ui_->ReadCardBtn,
                    Ui_->WriteCardBtn, Ui_->PrintCardBtn});
  connect(Ui_->OpenPortBtn, &QPushButton::clicked, this, &TMemberTestForm::OpenPortBtnClick);
  connect(Ui_->beepBtn, &QPushButton::clicked, this, &TMemberTestForm::beepBtnClick);
  connect(Ui_->ClosePortBtn, &QPushButton::clicked, this, &TMemberTestForm::ClosePortBtnClick);
  connect(Ui_->ReadCardBtn, &QPushButton::clicked, this, &TMemberTestForm::ReadCardBtnClick);
  connect(Ui_->WriteCardBtn, &QPushButton::clicked, this, &TMemberTestForm::WriteCardBtnClick);
  connect(Ui_->PrintCardBtn, &QPushButton::clicked, this, &TMemberTestForm::PrintCardBtnClick);
}

TMemberTestForm::~TMemberTestForm() = default;

void TMemberTestForm::OpenPortBtnClick() {
  RunOnDevice([&device = Device_] {
    if (TBaseMember* driver = device.Driver()) driver->OpenPort();
  });
}

void TMemberTestForm::beepBtnClick() {
  RunOnDevice([&device = Device_] {
    if (TBaseMember* driver = device.Driver()) driver->Beep();
  });
}

void TMemberTestForm::ClosePortBtnClick() {
  RunOnDevice([&device = Device_] {
    if (TBaseMember* driver = device.Driver()) driver->ClosePort();
  });
}

void TMemberTestForm::ReadCardBtnClick() {
  struct TRead {
    std::string CardNo, Password, ExpireDate, GuestName, Score;
  };
  auto read = std::make_shared<TRead>();
  const int32_t channel = TestChannel(Ui_->ChannelCmb->currentText().toStdString());
  RunOnDevice(
      [&device = Device_, read, channel] {
        if (TBaseMember* driver = device.Driver())
          driver->ReadMemberCard(false, read->CardNo, read->Password, read->ExpireDate,
                                 read->GuestName, read->Score, channel);
      },
      [this, read] {
        Ui_->CardNoEdit->setText(QString::fromStdString(read->CardNo));
        Ui_->PasswordEdit->setText(QString::fromStdString(read->Password));
      });
}

void TMemberTestForm::WriteCardBtnClick() {
  const int32_t channel = TestChannel(Ui_->ChannelCmb->currentText().toStdString());
  RunOnDevice([&device = Device_, cardNo = Ui_->CardNoEdit->text().toStdString(), channel] {
    if (TBaseMember* driver = device.Driver()) driver->WriteMemberCard(cardNo, "", "", "", channel);
  });
}

void TMemberTestForm::PrintCardBtnClick() {
  RunOnDevice([&device = Device_] {
    if (TBaseMember* driver = device.Driver())
      driver->PrintMemberCard(TestPrintCardNo, TestPrintText);
  });
}

void ShowMemberTestForm(TMemberDevice& device) {
  TMemberTestForm form(device);
  form.exec();
}
