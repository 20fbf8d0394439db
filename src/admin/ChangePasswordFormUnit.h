// The dialog that sets a new administrator password.
#pragma once

#include <QDialog>
#include <memory>

class TSysOption;

namespace Ui {
class TChangePasswordForm;
}

class TChangePasswordForm : public QDialog {
  Q_OBJECT

 public:
  // The dialog, centred on its owner, with both password boxes empty.
  // Over the administrator password of `settings`.
  TChangePasswordForm(TSysOption& settings, QWidget* owner);
  ~TChangePasswordForm() override;

 private:
  // Stores the new password when both entries agree, says how it went, closes on success.
  void btnOKClick();

  std::unique_ptr<Ui::TChangePasswordForm> Ui_;
  TSysOption& Settings_;
};

// Lets the administrator set a new password; the caller has confirmed the current one.
void ChangeAdminPassword(TSysOption& settings, QWidget* owner);
