// What every test window shares: its buttons start work on the device worker, stay disabled
// while the work waits and runs, and the outcome comes back to the window.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

class QPushButton;
class TDeviceWorker;

class TDeviceTestDialog : public QDialog {
 public:
  // Runs its work on `worker`; none: at once, on the window thread.
  explicit TDeviceTestDialog(TDeviceWorker* worker, QWidget* parent = nullptr)
      : QDialog(parent), Worker_(worker) {}

 protected:
  // The buttons that are disabled while an operation is pending.
  void SetDeviceButtons(std::vector<QPushButton*> buttons) { Buttons_ = std::move(buttons); }
  // Queues the work on the device worker with the buttons disabled; when it is done, enables
  // them and runs `applied` here, or shows the work's error in the error box.
  void RunOnDevice(std::function<void()> task, std::function<void()> applied = {});

 private:
  void SetPending(bool pending);

  TDeviceWorker* Worker_;
  std::vector<QPushButton*> Buttons_;
};
