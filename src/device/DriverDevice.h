// A device whose driver is a TBase: the driver that its handlers and test window call.
#pragma once

#include "protocol/Device.h"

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
