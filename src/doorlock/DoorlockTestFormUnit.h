// The door-lock test window: the operator works the encoder by hand, without a PMS.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "text/DateTime.h"

namespace Ui {
class TDoorlockTestForm;
}

class TDoorlockTestForm : public QDialog {
  Q_OBJECT

 public:
  // FormCreate: the start edit shows an hour before the clock's present moment, the end edit
  // two days after it.
  explicit TDoorlockTestForm(TClock clock = SystemNow, QWidget* parent = nullptr);
  ~TDoorlockTestForm() override;

 private:
  void OpenPortBtnClick();
  void ClosePortBtnClick();
  void beepBtnClick();
  // Shows the number of the card read, 0 when none was read.
  void ReadCardBtnClick();
  void EraseCardBtnClick();
  // Writes a test card for the room and times of the edits.
  void WriteCardBtnClick();

  // Queues the work on the device worker with the buttons disabled; when it is done, enables
  // them and runs `applied` here, or shows the work's error.
  void RunOnDevice(std::function<void()> task, std::function<void()> applied = {});
  void SetPending(bool pending);

  std::unique_ptr<Ui::TDoorlockTestForm> Ui_;
  TClock Clock_;
};

// Shows the door-lock test window modally.
void ShowDoorlockTestForm();
