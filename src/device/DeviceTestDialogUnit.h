// What every test window shares: its buttons start work on the device worker, stay disabled
// while the work waits and runs, and the outcome comes back to the window.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

class QPushButton;

class TDeviceTestDialog : public QDialog {
 public:
  explicit TDeviceTestDialog(QWidget* parent = nullptr) : QDialog(parent) {}

 protected:
  // The buttons that are disabled while an operation is pending.
  void SetDeviceButtons(std::vector<QPushButton*> buttons) { Buttons_ = std::move(buttons); }
  // Queues the work on the device worker with the buttons disabled; when it is done, enables
  // them and runs `applied` here, or shows the work's error in the error box.
  void RunOnDevice(std::function<void()> task, std::function<void()> applied = {});

 private:
  void SetPending(bool pending);

  std::vector<QPushButton*> Buttons_;
};
