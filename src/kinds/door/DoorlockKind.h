// The door-lock kind's row and device.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "device/DriverDevice.h"
#include "kinds/door/BaseDoorlockUnit.h"
#include "kinds/door/DoorlockOperations.h"
#include "kinds/door/DoorlockParts.h"
#include "kinds/door/OptionUnit.h"
#include "protocol/KindRow.h"

class TDoorlockDevice : public TDriverDevice<TBaseDoorlock> {
 public:
  // Reads the lock options from the settings file; installs no driver.
  explicit TDoorlockDevice(const TDeviceNeeds& needs);
  // Closes the encoder port and frees the library, if installed.
  ~TDoorlockDevice() override;

  // Loads the encoder library (required: raises ELibraryError), says so when it is a
  // simulator, installs the MF encoder driver and opens the encoder port on the worker without
  // looking at the result (the driver logs it).
  void Install() override;
  // Closes the encoder port on the worker (an error is logged), then frees driver and library.
  void Uninstall() override;
  // "encoder port open", "encoder port not open" or "no encoder driver".
  std::string State() const override;
  // How the run's record store stands ("store working, 2 pending writes"); empty without one.
  std::string StoreState() const override;

  // The encoder's own settings (port name, card loss), which the driver reads at each issue.
  TOption& Options() { return Options_; }
  // What a card operation on this device works with, its driver as installed now.
  TDoorlockParts Parts() const;
  // Queues the operation on this device's worker behind the operations already waiting
  // (QueueOperation's rule); `done` runs on the worker with the outcome: Busy, without a device
  // call, when the front end no longer wants it or it waited longer than QueueTimeout; Refused
  // when a time of it is one a card can't carry; Failed when the device failed or raised (its
  // error logged and kept); Done otherwise. An operation that takes its room's turn (an issue
  // that keeps the room's start, a checkout kept in the history) takes its place in the room's
  // line here, as it is queued: its turn comes after the turns of the room's requests that
  // arrived before it at any encoder of the run, and a request that ends Busy leaves the line
  // unserved. Safe from any thread.
  void Submit(TDoorlockOperation operation, std::function<void(TDoorlockOutcome)> done,
              TTakeUp takeUp = {});

  // Shows the lock options window; set by the windows, empty without them. The driver's
  // ShowOptions opens it.
  std::function<void()> OptionsWindow;

 protected:
  std::chrono::seconds QueueLimit() const override;

 private:
  struct TInstalled;
  TOption Options_;
  std::string Directory_;
  TDoorlockParts Parts_;
  std::unique_ptr<TInstalled> Installed_;
};

// Kind 1: title, port, start line, the door-lock device.
const TKindRow& DoorlockKindRow();
// A device of the door-lock row as what it is; raises std::bad_cast for another kind's.
TDoorlockDevice& DoorlockDevice(TDevice& device);
