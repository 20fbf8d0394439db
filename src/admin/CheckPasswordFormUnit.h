// The administrator password prompt.
#pragma once

#include <QDialog>
#include <memory>

class TSysOption;

namespace Ui {
class TCheckPasswordForm;
}

class TCheckPasswordForm : public QDialog {
  Q_OBJECT

 public:
  // The prompt, centred on its owner, with an empty password box that has the focus.
  // Over the administrator password of `settings`.
  TCheckPasswordForm(const TSysOption& settings, QWidget* owner);
  ~TCheckPasswordForm() override;

 private:
  // Closes with OK when the entry is the password; otherwise says so and stays open.
  void btnOKClick();

  std::unique_ptr<Ui::TCheckPasswordForm> Ui_;
  const TSysOption& Settings_;
};

// Asks for the administrator password; true exactly when the prompt closed with OK.
bool CheckAdminPassword(const TSysOption& settings, QWidget* owner);
