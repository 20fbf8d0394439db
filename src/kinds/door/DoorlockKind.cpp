#include "kinds/door/DoorlockKind.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "device/KindLibrary.h"
#include "device/SimulatedDevice.h"
#include "kinds/door/DoorlockRunParts.h"
#include "kinds/door/EncoderLibrary.h"
#include "kinds/door/EncoderPlaces.h"
#include "kinds/door/RoomTurn.h"
#include "kinds/door/VarnokMFDoorlockUnit.h"
#include "log/LogFileUnit.h"
#include "settings/SysOptionUnit.h"

// The MF encoder driver over the encoder library, in the server or in a driver host (where a
// card call and the beep after it are one round trip).
struct TDoorlockDevice::TInstalled {
  TInstalled(const std::string& directory, const TSysOption& settings, const TOption& options,
             const TLogFile* log)
      : Library(directory, "encoder", settings, TVarnokMFDoorlock::CallSequences, log),
        Driver(Library.Functions(), &options, Library.CodeSet(), log) {}
  TKindLibrary<TNewICDLL> Library;
  TVarnokMFDoorlock Driver;
};

namespace {

// Runs a driver call on the worker; an error is logged to `log` and the run goes on.
template <typename F>
void OnWorker(TDeviceWorker& worker, const TLogFile* log, F call) {
  try {
    worker.Run(std::move(call));
  } catch (const std::exception& e) {
    LogLine(log, e.what());
  }
}

// The settings section of the first encoder's lock options.
constexpr const char* kOptionsSection = "DoorlockOption";

}  // namespace

TDoorlockDevice::TDoorlockDevice(const TDeviceNeeds& needs)
    : TDriverDevice<TBaseDoorlock>(needs.Log),
      Options_(needs.SettingsFile,
               needs.OptionsSection.empty() ? kOptionsSection : needs.OptionsSection),
      Directory_(needs.Directory) {
  Options_.Load();
  Parts_.EncoderNo = needs.Number;
  if (auto* shared = dynamic_cast<TDoorlockRunParts*>(needs.Shared))
    Parts_.Store = &shared->Store();
  Parts_.Settings = needs.Settings;
  Parts_.Clock = needs.Clock;
  Parts_.Log = needs.Log;
}

TDoorlockDevice::~TDoorlockDevice() {
  Uninstall();
}

void TDoorlockDevice::Install() {
  const TSysOption settings = Parts_.Settings != nullptr ? *Parts_.Settings : TSysOption("");
  Installed_ = std::make_unique<TInstalled>(Directory_, settings, Options_, Log());
  AnnounceSimulatedDevice(Installed_->Library.SimulatedDevice(), Log());
  Installed_->Driver.OptionsWindow = [this] {
    if (OptionsWindow) OptionsWindow();
  };
  // A new host in place of one that hung or died has the encoder port opened, as at start.
  if (THostedLibrary* hosted = Installed_->Library.Hosted())
    hosted->AfterRestart = [driver = &Installed_->Driver] { driver->OpenPort(); };
  Driver_ = &Installed_->Driver;
  OnWorker(Worker(), Log(), [this] { Installed_->Driver.OpenPort(); });
}

void TDoorlockDevice::Uninstall() {
  if (!Installed_) return;
  OnWorker(Worker(), Log(), [this] {
    // A host that ended is not started again only to close the port; the port went with it.
    THostedLibrary* hosted = Installed_->Library.Hosted();
    if (hosted == nullptr || hosted->Running()) Installed_->Driver.ClosePort();
    if (hosted != nullptr) hosted->Stop();
  });
  Driver_ = nullptr;
  Installed_.reset();
}

std::string TDoorlockDevice::State() const {
  if (Driver_ == nullptr) return "no encoder driver";
  return Driver_->PortIsOpen() ? "encoder port open" : "encoder port not open";
}

std::string TDoorlockDevice::StoreState() const {
  return Parts_.Store != nullptr ? StoreStateText(Parts_.Store->Standing()) : std::string();
}

TDoorlockParts TDoorlockDevice::Parts() const {
  TDoorlockParts parts = Parts_;
  parts.Driver = Driver_;
  return parts;
}

void TDoorlockDevice::Submit(TDoorlockOperation operation,
                             std::function<void(TDoorlockOutcome)> done, TTakeUp takeUp) {
  const std::optional<std::string> room = RoomWhoseTurnItTakes(operation, Parts_);
  // The worker's tasks are copied, the place is not: the task shares it.
  const auto post = [&](TRoomPlace joined) {
    auto place = std::make_shared<TRoomPlace>(std::move(joined));
    Queue<TDoorlockOutcome>([this, operation = std::move(operation),
                             place] { return CarryOut(operation, Parts(), place.get()); },
                            [place, done = std::move(done)](TDoorlockOutcome outcome) {
                              // Out of the room's line before the answer: a request not carried
                              // out, or one that ended before its turn, holds up no later one.
                              place->Leave();
                              if (done) done(std::move(outcome));
                            },
                            std::move(takeUp));
  };
  // The place is taken as the request arrives, in the same step as its queueing here
  // (TRoomTurns::JoinAndPost): its room's turns then go in arrival order across the encoders.
  if (room)
    Parts_.Store->RoomTurns().JoinAndPost(*room, post);
  else
    post({});
}

std::chrono::seconds TDoorlockDevice::QueueLimit() const {
  return std::chrono::seconds(Parts_.Settings ? Parts_.Settings->QueueTimeout : 0);
}

const TKindRow& DoorlockKindRow() {
  static const TKindRow row = [] {
    TKindRow r;
    r.Kind = 1;
    r.Name = "door";
    r.Title = "VorsaTavik门锁接口";
    r.StartLine = "门锁接口监听服务器已经启动...";
    r.Port = {"DoorlockPortNo", 8886};
    r.Library = TNewICDLL::File;
    r.LibraryWhat = TNewICDLL::What;
    r.CreateDevice = [](const TDeviceNeeds& needs) -> std::unique_ptr<TDevice> {
      return std::make_unique<TDoorlockDevice>(needs);
    };
    r.CreateRunParts = [](const std::string& directory, const std::string& settingsFile,
                          const TLogFile* log) -> std::unique_ptr<TKindRunParts> {
      return std::make_unique<TDoorlockRunParts>(directory, settingsFile, log);
    };
    r.FurtherDevices = FurtherEncoders;
    r.DeviceWhat = "编码器";
    r.OptionsSection = kOptionsSection;
    return r;
  }();
  return row;
}

TDoorlockDevice& DoorlockDevice(TDevice& device) {
  return dynamic_cast<TDoorlockDevice&>(device);
}

TDoorlockSubmit DoorlockSubmitOf(TDevice& device) {
  TDoorlockDevice& door = DoorlockDevice(device);
  return [&door](TDoorlockOperation operation, std::function<void(TDoorlockOutcome)> done,
                 TTakeUp takeUp) {
    door.Submit(std::move(operation), std::move(done), std::move(takeUp));
  };
}
