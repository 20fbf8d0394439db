#include "kinds/member/MemberTestFormUnit.h"

#include <string>

#include "kinds/member/BaseMemberUnit.h"
#include "kinds/member/MemberTestUnit.h"
#include "ui_MemberTestFormUnit.h"

TMemberTestForm::TMemberTestForm(QWidget* parent)
    : TDeviceTestDialog(parent), Ui_(std::make_unique<Ui::TMemberTestForm>()) {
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
  RunOnDevice([] {
    if (MemberDriver != nullptr) MemberDriver->OpenPort();
  });
}

void TMemberTestForm::beepBtnClick() {
  RunOnDevice([] {
    if (MemberDriver != nullptr) MemberDriver->Beep();
  });
}

void TMemberTestForm::ClosePortBtnClick() {
  RunOnDevice([] {
    if (MemberDriver != nullptr) MemberDriver->ClosePort();
  });
}

void TMemberTestForm::ReadCardBtnClick() {
  struct TRead {
    std::string CardNo, Password, ExpireDate, GuestName, Score;
  };
  auto read = std::make_shared<TRead>();
  const int32_t channel = TestChannel(Ui_->ChannelCmb->currentText().toStdString());
  RunOnDevice(
      [read, channel] {
        if (MemberDriver != nullptr)
          MemberDriver->ReadMemberCard(false, read->CardNo, read->Password, read->ExpireDate,
                                       read->GuestName, read->Score, channel);
      },
      [this, read] {
        Ui_->CardNoEdit->setText(QString::fromStdString(read->CardNo));
        Ui_->PasswordEdit->setText(QString::fromStdString(read->Password));
      });
}

void TMemberTestForm::WriteCardBtnClick() {
  const int32_t channel = TestChannel(Ui_->ChannelCmb->currentText().toStdString());
  RunOnDevice([cardNo = Ui_->CardNoEdit->text().toStdString(), channel] {
    if (MemberDriver != nullptr) MemberDriver->WriteMemberCard(cardNo, "", "", "", channel);
  });
}

void TMemberTestForm::PrintCardBtnClick() {
  RunOnDevice([] {
    if (MemberDriver != nullptr) MemberDriver->PrintMemberCard(TestPrintCardNo, TestPrintText);
  });
}

void ShowMemberTestForm() {
  TMemberTestForm form;
  form.exec();
}
