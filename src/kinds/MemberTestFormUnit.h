// The member-card test window: the operator works the member-card device by hand, without a
// PMS.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TMemberTestForm;
}

class TMemberTestForm : public QDialog {
  Q_OBJECT

 public:
  explicit TMemberTestForm(QWidget* parent = nullptr);
  ~TMemberTestForm() override;

 private:
  void OpenPortBtnClick();
  void beepBtnClick();
  void ClosePortBtnClick();
  // Reads the card of the chosen family; shows its number and password, whatever the result.
  void ReadCardBtnClick();
  // Writes the card number of the edit for the chosen family.
  void WriteCardBtnClick();
  // Prints the sample text on the sample card.
  void PrintCardBtnClick();

  // Queues the work on the device worker with the buttons disabled; when it is done, enables
  // them and runs `applied` here, or shows the work's error.
  void RunOnDevice(std::function<void()> task, std::function<void()> applied = {});
  void SetPending(bool pending);

  std::unique_ptr<Ui::TMemberTestForm> Ui_;
};

// Shows the member-card test window modally.
void ShowMemberTestForm();
