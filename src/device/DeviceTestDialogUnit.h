// What every test window shares: its buttons start work on the device worker, stay disabled
// while the work waits and runs, and the outcome comes back to the window.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <functional>
#include <utility>
#include <vector>

#include "device/DriverDevice.h"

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
  // The same for one operation on the device's driver as it stands when the work runs; nothing
  // without a driver.
  template <typename TBase, typename TOperation>
  void RunOnDriver(TDriverDevice<TBase>& device, TOperation operation,
                   std::function<void()> applied = {}) {
    RunOnDevice(
        [&device, operation] {
          if (TBase* driver = device.Driver()) operation(*driver);
        },
        std::move(applied));
  }
  // The port buttons of every test window: open the port, sound the buzzer, close the port.
  template <typename TBase>
  void ConnectPortButtons(TDriverDevice<TBase>& device, QPushButton* open, QPushButton* beep,
                          QPushButton* close) {
    connect(open, &QPushButton::clicked, this,
            [this, &device] { RunOnDriver(device, [](TBase& driver) { driver.OpenPort(); }); });
    connect(beep, &QPushButton::clicked, this,
            [this, &device] { RunOnDriver(device, [](TBase& driver) { driver.Beep(); }); });
    connect(close, &QPushButton::clicked, this,
            [this, &device] { RunOnDriver(device, [](TBase& driver) { driver.ClosePort(); }); });
  }

 private:
  void SetPending(bool pending);

  TDeviceWorker* Worker_;
  std::vector<QPushButton*> Buttons_;
};
