/*
 * Lets an operator read, write and print member cards by hand. Each click handler takes what it
 * needs from the widgets and hands RunOnDriver a callback that works the driver; only the read
 * adds a second callback, which shows values. The driver's success flag is ignored in all three.
 */
#include "kinds/member/MemberTestFormUnit.h"

#include <string>

#include "kinds/member/BaseMemberUnit.h"
#include "kinds/member/MemberTestUnit.h"
#include "ui_MemberTestFormUnit.h"

TMemberTestForm::TMemberTestForm(TMemberDevice& device, QWidget* parent)
    : TDeviceTestDialog(&device.Worker(), parent),
      Ui_(std::make_unique<Ui::TMemberTestForm>()),
      Device_(device) {
  // Creates the widgets, so it has to come before any use of a Ui_ pointer.
  Ui_->setupUi(this);
  SetDeviceButtons({Ui_->OpenPortBtn, Ui_->beepBtn, Ui_->ClosePortBtn, Ui_->ReadCardBtn,
                    Ui_->WriteCardBtn, Ui_->PrintCardBtn});
  ConnectPortButtons(Device_, Ui_->OpenPortBtn, Ui_->beepBtn, Ui_->ClosePortBtn);
  connect(Ui_->ReadCardBtn, &QPushButton::clicked, this, &TMemberTestForm::ReadCardBtnClick);
  connect(Ui_->WriteCardBtn, &QPushButton::clicked, this, &TMemberTestForm::WriteCardBtnClick);
  connect(Ui_->PrintCardBtn, &QPushButton::clicked, this, &TMemberTestForm::PrintCardBtnClick);
}

// Defined here, where ui_MemberTestFormUnit.h makes the type complete that unique_ptr has to
// delete.
TMemberTestForm::~TMemberTestForm() = default;

void TMemberTestForm::ReadCardBtnClick() {
  struct TRead {
    std::string CardNo, Password, ExpireDate, GuestName, Score;
  };
  // Both callbacks share this struct, which therefore outlives the click handler that returns
  // before they may run.
  auto read = std::make_shared<TRead>();
  const int32_t channel = TestChannel(Ui_->ChannelCmb->currentText().toStdString());
  RunOnDriver(
      Device_,
      [read, channel](TBaseMember& driver) {
        driver.ReadMemberCard(false, read->CardNo, read->Password, read->ExpireDate,
                              read->GuestName, read->Score, channel);
      },
      [this, read] {
        Ui_->CardNoEdit->setText(QString::fromStdString(read->CardNo));
        Ui_->PasswordEdit->setText(QString::fromStdString(read->Password));
      });
}

void TMemberTestForm::WriteCardBtnClick() {
  const int32_t channel = TestChannel(Ui_->ChannelCmb->currentText().toStdString());
  RunOnDriver(Device_,
              [cardNo = Ui_->CardNoEdit->text().toStdString(), channel](TBaseMember& driver) {
                // The edit supplies only the card number; the three further texts go out empty.
                driver.WriteMemberCard(cardNo, "", "", "", channel);
              });
}

void TMemberTestForm::PrintCardBtnClick() {
  RunOnDriver(Device_,
              [](TBaseMember& driver) { driver.PrintMemberCard(TestPrintCardNo, TestPrintText); });
}

void ShowMemberTestForm(TMemberDevice& device) {
  TMemberTestForm form(device);
  form.exec();
}
