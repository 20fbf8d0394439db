#include "kinds/door/DoorlockKind.h"

#include <exception>
#include <utility>

#include "device/SimulatedDevice.h"
#include "kinds/door/BaseDoorlockUnit.h"
#include "kinds/door/DoorlockMessageHandlerUnit.h"
#include "kinds/door/NewICDLL.h"
#include "kinds/door/VarnokMFDoorlockUnit.h"
#include "log/LogFileUnit.h"
#include "protocol/DeviceWorker.h"

namespace {

// The MF encoder driver over the encoder library, for the run.
struct TInstalledEncoder {
  explicit TInstalledEncoder(TNewICDLL library)
      : Library(std::move(library)), Driver(Library.Functions()) {}
  TNewICDLL Library;
  TVarnokMFDoorlock Driver;
};

// Runs a driver call on the device worker (here when there is none); an error is logged and
// the run goes on.
template <typename F>
void OnWorker(F call) {
  try {
    if (DeviceWorker != nullptr)
      DeviceWorker->Run(std::move(call));
    else
      call();
  } catch (const std::exception& e) {
    LogLine(e.what());
  }
}

// Loads the encoder library (required: raises ENewICDLLError), says so when it is a simulator,
// installs the driver and opens the encoder port without looking at the result; uninstalling
// closes the port first.
TInstalledDriver InstallEncoder(const std::string& directory) {
  auto installed = std::make_shared<TInstalledEncoder>(TNewICDLL::Load(directory));
  AnnounceSimulatedDevice(installed->Library.SimulatedDevice());
  DoorlockDriver = &installed->Driver;
  OnWorker([&installed] { installed->Driver.OpenPort(); });
  return TInstalledDriver(installed.get(), [installed](void*) mutable {
    OnWorker([&installed] { installed->Driver.ClosePort(); });
    DoorlockDriver = nullptr;
    installed.reset();
  });
}

}  // namespace

TKindRow& DoorlockKindRow() {
  static TKindRow row = [] {
    TKindRow r;
    r.Kind = 1;
    r.Name = "door";
    r.Title = "VorsaTavik门锁接口";
    r.StartLine = "门锁接口监听服务器已经启动...";
    r.PortSetting = &TSysOption::DoorlockPortNo;
    r.CreateHandler = [] { return std::make_unique<TDoorlockMessageHandler>(); };
    r.KeepOpen = [] { return KeepConnectionOpen.load(); };
    r.WriteFailed = [](const std::string& text) { LogLine(text); };
    r.DeviceState = []() -> std::string {
      if (DoorlockDriver == nullptr) return "no encoder driver";
      return DoorlockDriver->PortIsOpen() ? "encoder port open" : "encoder port not open";
    };
    r.HasDriver = [] { return DoorlockDriver != nullptr; };
    r.ShowOptions = [] {
      if (DoorlockDriver != nullptr) DoorlockDriver->ShowOptions();
    };
    r.InstallDriver = InstallEncoder;
    return r;
  }();
  return row;
}
