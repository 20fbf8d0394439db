// The About box: the program's title, version and owner.
#pragma once

#include <QDialog>
#include <memory>

struct TKindRow;

namespace Ui {
class TAboutForm;
}

class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  // Opens with caption and title by the interface kind, version, copyright and company.
  explicit TAboutForm(const TKindRow& kind, QWidget* parent = nullptr);
  ~TAboutForm() override;

 private:
  std::unique_ptr<Ui::TAboutForm> Ui_;
};

// Shows the About box of the kind modally.
void ShowAbout(const TKindRow& kind);
