#include "admin/CheckPasswordFormUnit.h"

#include "admin/AdminPassword.h"
#include "admin/AdminPicturesUnit.h"
#include "admin/MessageBoxUnit.h"
#include "admin/PasswordEchoUnit.h"
#include "ui_CheckPasswordFormUnit.h"

TCheckPasswordForm::TCheckPasswordForm(QWidget* owner)
    : QDialog(owner), Ui_(std::make_unique<Ui::TCheckPasswordForm>()) {
  LoadAdminPictures();
  Ui_->setupUi(this);
  UseAsteriskEcho(Ui_->edtPswd);
  connect(Ui_->btnOK, &QPushButton::clicked, this, &TCheckPasswordForm::btnOKClick);
  connect(Ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  Ui_->edtPswd->setFocus();
}

TCheckPasswordForm::~TCheckPasswordForm() = default;

void TCheckPasswordForm::btnOKClick() {
  if (AdminPasswordMatches(Ui_->edtPswd->text().toStdString())) {
    accept();
    return;
  }
  ShowMessageBox(this, QMessageBox::Critical, "提示", "密码错误 ！");
  Ui_->edtPswd->setFocus();
}

bool CheckAdminPassword(QWidget* owner) {
  TCheckPasswordForm form(owner);
  return form.exec() == QDialog::Accepted;
}
