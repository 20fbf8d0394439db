// A device whose driver is a TBase: the driver that its handlers and test window call.
#pragma once

#include <functional>
#include <utility>

#include "protocol/Device.h"
#include "protocol/OperationQueue.h"

template <typename TBase>
class TDriverDevice : public TDevice {
 public:
  using TDevice::TDevice;

  // The installed driver; null without one.
  TBase* Driver() const { return Driver_; }
  bool HasDriver() const override { return Driver_ != nullptr; }
  void ShowOptions() override {
    if (Driver_ != nullptr) Driver_->ShowOptions();
  }
  // Makes `driver` (owned by the caller, who keeps it until Uninstall) the device's driver in
  // place of one over the kind's library: a driver built into the program, or a test's.
  void Use(TBase* driver) { Driver_ = driver; }

 protected:
  TBase* Driver_ = nullptr;
};

// How a front end reaches a device whose driver is a TBase: each operation queued by the one
// rule (TDevice::Queue) and carried out with the kind's CarryOut over the driver installed
// when its turn comes (TParts{driver}). The device outlives what this gives.
template <typename TOperation, typename TOutcome, typename TParts, typename TBase>
std::function<void(TOperation, std::function<void(TOutcome)>, TTakeUp)> DriverSubmit(
    TDriverDevice<TBase>& device) {
  return [&device](TOperation operation, std::function<void(TOutcome)> done, TTakeUp takeUp) {
    device.template Queue<TOutcome>(
        [&device, operation = std::move(operation)] {
          return CarryOut(operation, TParts{device.Driver()});
        },
        std::move(done), std::move(takeUp));
  };
}
