/*
 * Binds, starts and stops one XML listener per device and the optional FIAS link as one unit. Bind
 * reads the rules, builds everything in locals and stores it only when all ports are bound. Start
 * binds if needed, activates the listeners in device order, then the link, then reports ready and
 * sets up the monitor; a failed bind or activation goes to the error sink and the service status.
 * Stop drops the monitor first, then gives the link and the listeners one shared deadline.
 */
#include "serving/ListenerControl.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>

#include "frontends/xml/XmlKinds.h"
#include "frontends/xml/XmlListener.h"
#include "protocol/Device.h"
#include "service/ServiceMonitor.h"
#include "service/ServiceNotify.h"
#include "service/ServiceStatus.h"
#include "serving/FiasLinkSetup.h"
#include "serving/ListenSettings.h"
#include "serving/ListenerLines.h"
#include "settings/SysOptionUnit.h"

// The name in brackets is the device's own settings section, or the kind's when the place gives
// none.
std::string DeviceLine(const TKindRow& row, const TDevicePlace& place, int port) {
  return std::string(row.DeviceWhat) + " " + std::to_string(place.Number) + " (" +
         (place.OptionsSection.empty() ? std::string(row.OptionsSection) : place.OptionsSection) +
         ") 监听端口 " + std::to_string(port);
}

TListenerControl::TListenerControl(TRun& run, TLineSink info, TLineSink error)
    : Run_(run), Info_(std::move(info)), Error_(std::move(error)) {}

TListenerControl::~TListenerControl() {
  // After a start this still writes a closing line, so whatever the sinks write to must outlive
  // the control.
  Stop();
}

void TListenerControl::SetSinks(TLineSink info, TLineSink error) {
  Info_ = std::move(info);
  Error_ = std::move(error);
}

void TListenerControl::Bind() {
  // Filled listeners mean an earlier Bind succeeded, so Start can call this again without binding
  // the ports twice.
  if (!Listeners_.empty()) return;
  const TKindRow& row = Run_.Row();
  const TSysOption& settings = Run_.Settings();
  const TListenRules rules = ListenRules(settings);
  // Held locally until the end: when a later port fails, the exception destroys these and
  // Listeners_ stays empty.
  std::vector<TListener> listeners;
  for (const TRun::TRunDevice& device : Run_.Devices()) {
    const int port = Run_.Port(device);
    TListener listener;
    listener.Status = KindServiceStatus(row, *device.Device, settings, port, device.Place.Name);
    // Each callback keeps its own copy of the status handle, so neither refers to this loop's
    // local.
    listener.Server = std::make_unique<TXmlListener>(XmlDispatchFor(
        row, *device.Device, settings, &Run_.Log(),
        [status = listener.Status] { status->RequestStarted(); },
        [status = listener.Status](std::optional<TOutcomeResult> result) {
          status->RequestEnded(TServiceStatus::OutcomeOf(result));
        }));
    listener.Server->SetLogLabel(device.Place.Name);
    listener.Server->SetListenRules(rules);
    try {
      listener.Server->Bind(port);
    } catch (const std::exception& e) {
      // A further device's error names it.
      throw std::runtime_error(device.Place.Name.empty() ? std::string(e.what())
                                                         : device.Place.Name + ": " + e.what());
    }
    listeners.push_back(std::move(listener));
  }
  std::unique_ptr<TFiasLink> fias;
  if (std::optional<TFiasLinkSetup> setup = FiasLinkSetupFor(Run_)) {
    // Composed before setup is moved into the link below; Start shows the line only once the link
    // has started.
    FiasLine_ = setup->Settings.Role == TFiasSettings::TRole::Client
                    ? "FIAS 接口: 连接接口控制器 " + setup->Settings.Host + ":" +
                          std::to_string(setup->Settings.Port)
                    : "FIAS 接口监听端口 " + std::to_string(setup->Settings.Port);
    fias = std::make_unique<TFiasLink>(std::move(*setup));
    try {
      fias->Bind();
    } catch (const std::exception& e) {
      throw std::runtime_error("FIAS: " + std::string(e.what()));
    }
  }
  Listeners_ = std::move(listeners);
  Fias_ = std::move(fias);
}

void TListenerControl::Start() {
  const TKindRow& row = Run_.Row();
  // Set before binding, so a Stop after a failed start also takes the full path and shows a
  // closing line.
  Started_ = true;
  Info_(row.StartLine);
  if (Run_.Settings().UsesDefaultPassword()) Info_(kDefaultPasswordLine);
  try {
    Bind();
  } catch (const std::exception& e) {
    Error_(e.what());
    NotifyServiceStatus(e.what());
    return;
  }
  for (std::size_t i = 0; i < Listeners_.size(); ++i) {
    // Index i pairs listener and device because Bind went through the same list in order; the list
    // must not change in between.
    const TRun::TRunDevice& device = Run_.Devices()[i];
    // Several devices: a line for each, naming its port.
    if (Listeners_.size() > 1) Info_(DeviceLine(row, device.Place, Run_.Port(device)));
    try {
      Listeners_[i].Server->Activate();
    } catch (const std::exception& e) {
      const std::string text =
          device.Place.Name.empty() ? std::string(e.what()) : device.Place.Name + ": " + e.what();
      // Listeners activated earlier in this loop keep running until Stop; the link, the ready
      // notice and the monitor are skipped.
      Error_(text);
      NotifyServiceStatus(text);
      return;
    }
  }
  if (Fias_) {
    // Said once the link is under way: in the server role, once its port listens.
    try {
      Fias_->Start();
    } catch (const std::exception& e) {
      const std::string text = "FIAS: " + std::string(e.what());
      Error_(text);
      NotifyServiceStatus(text);
      return;
    }
    Info_(FiasLine_);
  }
  NotifyServiceReady(row.StartLine);
  // The monitor gets plain pointers to the servers, the workers and the link, so Stop must reset
  // it before the servers and the link go.
  std::vector<TServiceMonitor::TWatched> watched;
  for (std::size_t i = 0; i < Listeners_.size(); ++i)
    watched.push_back(
        {Listeners_[i].Server.get(), &Run_.Devices()[i].Device->Worker(), Listeners_[i].Status});
  std::function<std::string()> fiasStatus;
  if (Fias_) fiasStatus = [link = Fias_.get()] { return link->StatusText(); };
  Monitor_ = TServiceMonitor::ForServiceManager(std::move(watched), Run_.Settings(), fiasStatus);
}

void TListenerControl::Stop() {
  if (!Started_) {
    // Bound, never served: the ports go quietly.
    Listeners_.clear();
    Fias_.reset();
    return;
  }
  Started_ = false;
  Monitor_.reset();
  NotifyServiceStopping();
  // The link and every listener stop taking work at once, then each has what is left of the
  // one wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(5000);
  if (Fias_) Fias_->BeginStop();
  for (TListener& listener : Listeners_) listener.Server->StopAccepting();
  bool inTime = true;
  if (Fias_) {
    inTime = Fias_->Stop(std::chrono::duration_cast<std::chrono::milliseconds>(std::max(
        deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero())));
    Fias_.reset();
  }
  for (TListener& listener : Listeners_) {
    // If the link used 2000 of the 5000 ms, the first listener gets about 3000; with 5200 gone,
    // left is -200 and Deactivate gets 0.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (!listener.Server->Deactivate(static_cast<int>(std::max<long long>(0, left.count()))))
      inTime = false;
  }
  if (inTime)
    Info_(kStopLine);
  else
    Error_("Terminate Thread Timeout");
  // A request still running on an encoder after the wait is never cut off: it finishes and
  // is answered, the requests queued behind it are dropped, then the listener goes.
  Listeners_.clear();
}
