// The About box: the program's title, version and owner.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TAboutForm;
}

class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  // Opens with caption and title by the interface kind, version, copyright and company.
  explicit TAboutForm(QWidget* parent = nullptr);
  ~TAboutForm() override;

 private:
  std::unique_ptr<Ui::TAboutForm> Ui_;
};

// Shows the About box modally.
void ShowAbout();
