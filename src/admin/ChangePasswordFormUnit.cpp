/*
 * Runs the modal dialog that replaces the administrator password: the two entries are compared,
 * the new one is hashed and saved, and the dialog is accepted only after the save succeeded. A
 * mismatch or a failed save leaves it open for another try.
 */
#include "admin/ChangePasswordFormUnit.h"

#include "admin/AdminPassword.h"
#include "admin/AdminPicturesUnit.h"
#include "admin/MessageBoxUnit.h"
#include "admin/PasswordEchoUnit.h"
#include "ui_ChangePasswordFormUnit.h"

TChangePasswordForm::TChangePasswordForm(TSysOption& settings, QWidget* owner)
    : QDialog(owner), Ui_(std::make_unique<Ui::TChangePasswordForm>()), Settings_(settings) {
  // Registered before setupUi, so the pictures are there for the widgets it builds.
  LoadAdminPictures();
  Ui_->setupUi(this);
  UseAsteriskEcho(Ui_->edtPswd);
  UseAsteriskEcho(Ui_->edtConfirmPswd);
  connect(Ui_->btnOK, &QPushButton::clicked, this, &TChangePasswordForm::btnOKClick);
  connect(Ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  Ui_->edtPswd->setFocus();
}

TChangePasswordForm::~TChangePasswordForm() = default;

void TChangePasswordForm::btnOKClick() {
  const std::string entry = Ui_->edtPswd->text().toStdString();
  if (!PasswordEntriesAgree(entry, Ui_->edtConfirmPswd->text().toStdString())) {
    ShowMessageBox(this, QMessageBox::Critical, "提示", "您两次输入的密码不一致，请重新输入！");
    return;
  }
  // A save error has to be caught here, because Qt doesn't support exceptions thrown out of a
  // slot.
  try {
    ChangeStoredPassword(Settings_, entry);
  } catch (const std::exception& e) {
    ShowErrorBox(this, e.what());
    return;
  }
  ShowMessageBox(this, QMessageBox::Information, "提示", "管理员密码更改成功！");
  accept();
}

void ChangeAdminPassword(TSysOption& settings, QWidget* owner) {
  TChangePasswordForm form(settings, owner);
  form.exec();
}
