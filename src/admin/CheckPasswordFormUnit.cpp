/*
 * Shows a modal password prompt and turns its outcome into a yes or no. btnOKClick accepts the
 * dialog only when the entry matches the stored password; Cancel or closing the window gives
 * false.
 */
#include "admin/CheckPasswordFormUnit.h"

#include "admin/AdminPassword.h"
#include "admin/AdminPicturesUnit.h"
#include "admin/MessageBoxUnit.h"
#include "admin/PasswordEchoUnit.h"
#include "ui_CheckPasswordFormUnit.h"

TCheckPasswordForm::TCheckPasswordForm(const TSysOption& settings, QWidget* owner)
    : QDialog(owner), Ui_(std::make_unique<Ui::TCheckPasswordForm>()), Settings_(settings) {
  LoadAdminPictures();
  Ui_->setupUi(this);
  UseAsteriskEcho(Ui_->edtPswd);
  connect(Ui_->btnOK, &QPushButton::clicked, this, &TCheckPasswordForm::btnOKClick);
  connect(Ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  Ui_->edtPswd->setFocus();
}

TCheckPasswordForm::~TCheckPasswordForm() = default;

void TCheckPasswordForm::btnOKClick() {
  if (AdminPasswordMatches(Settings_, Ui_->edtPswd->text().toStdString())) {
    accept();
    return;
  }
  ShowMessageBox(this, QMessageBox::Critical, "提示", "密码错误 ！");
  // The wrong entry stays in the box, which gets the focus back for another try.
  Ui_->edtPswd->setFocus();
}

bool CheckAdminPassword(const TSysOption& settings, QWidget* owner) {
  // The form keeps only a reference to the settings, which must outlive exec.
  TCheckPasswordForm form(settings, owner);
  return form.exec() == QDialog::Accepted;
}
