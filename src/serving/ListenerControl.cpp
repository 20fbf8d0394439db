#include "serving/ListenerControl.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>

#include "service/ServiceMonitor.h"
#include "service/ServiceNotify.h"
#include "service/ServiceStatus.h"
#include "serving/FrontEnd.h"
#include "serving/ListenSettings.h"
#include "serving/ListenerLines.h"
#include "settings/SysOptionUnit.h"

std::string DeviceLine(const TKindRow& row, const TDevicePlace& place, int port) {
  return std::string(row.DeviceWhat) + " " + std::to_string(place.Number) + " (" +
         (place.OptionsSection.empty() ? std::string(row.OptionsSection) : place.OptionsSection) +
         ") 监听端口 " + std::to_string(port);
}

TListenerControl::TListenerControl(TRun& run, TLineSink info, TLineSink error)
    : Run_(run), Info_(std::move(info)), Error_(std::move(error)) {}

TListenerControl::~TListenerControl() {
  Stop();
}

void TListenerControl::SetSinks(TLineSink info, TLineSink error) {
  Info_ = std::move(info);
  Error_ = std::move(error);
}

void TListenerControl::Bind() {
  if (Bound_) return;
  auto rules = std::make_unique<TListenRules>(ListenRules(Run_.Settings()));
  std::vector<std::unique_ptr<TFrontEnd>> frontEnds;
  for (const TFrontEndRow& row : FrontEndRows())
    if (std::unique_ptr<TFrontEnd> frontEnd = row.Create({Run_, *rules}))
      frontEnds.push_back(std::move(frontEnd));
  for (std::unique_ptr<TFrontEnd>& frontEnd : frontEnds) frontEnd->Bind();
  Rules_ = std::move(rules);
  FrontEnds_ = std::move(frontEnds);
  Bound_ = true;
}

void TListenerControl::Start() {
  const TKindRow& row = Run_.Row();
  Started_ = true;
  Info_(row.StartLine);
  if (Run_.Settings().UsesDefaultPassword()) Info_(kDefaultPasswordLine);
  try {
    Bind();
    for (std::unique_ptr<TFrontEnd>& frontEnd : FrontEnds_) frontEnd->Start(Info_);
  } catch (const std::exception& e) {
    Error_(e.what());
    NotifyServiceStatus(e.what());
    return;
  }
  NotifyServiceReady(row.StartLine);
  std::vector<TServiceMonitor::TWatched> watched;
  for (const std::unique_ptr<TFrontEnd>& frontEnd : FrontEnds_)
    for (TServiceMonitor::TWatched& one : frontEnd->Watched()) watched.push_back(std::move(one));
  std::function<std::string()> more;
  for (const std::unique_ptr<TFrontEnd>& frontEnd : FrontEnds_)
    if (!frontEnd->StatusText().empty())
      more = [this] {
        std::string text;
        for (const std::unique_ptr<TFrontEnd>& one : FrontEnds_) {
          const std::string part = one->StatusText();
          if (!part.empty()) text += (text.empty() ? "" : " | ") + part;
        }
        return text;
      };
  Monitor_ = TServiceMonitor::ForServiceManager(std::move(watched), Run_.Settings(), more);
}

void TListenerControl::Stop() {
  if (!Started_) {
    // Bound, never served: the ports go quietly.
    FrontEnds_.clear();
    Bound_ = false;
    return;
  }
  Started_ = false;
  Monitor_.reset();
  NotifyServiceStopping();
  // Every front end stops taking work at once, then each has what is left of the one wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(5000);
  for (std::unique_ptr<TFrontEnd>& frontEnd : FrontEnds_) frontEnd->BeginStop();
  bool inTime = true;
  for (std::unique_ptr<TFrontEnd>& frontEnd : FrontEnds_) {
    const auto left = std::max(deadline - std::chrono::steady_clock::now(),
                               std::chrono::steady_clock::duration::zero());
    if (!frontEnd->Stop(std::chrono::duration_cast<std::chrono::milliseconds>(left)))
      inTime = false;
  }
  if (inTime)
    Info_(kStopLine);
  else
    Error_("Terminate Thread Timeout");
  // A request still running on an encoder after the wait is never cut off: it finishes and
  // is answered, the requests queued behind it are dropped, then the front end goes.
  FrontEnds_.clear();
  Bound_ = false;
}

TXmlListener* TListenerControl::Server() const {
  for (const std::unique_ptr<TFrontEnd>& frontEnd : FrontEnds_)
    for (const TServiceMonitor::TWatched& watched : frontEnd->Watched())
      if (watched.Server != nullptr) return watched.Server;
  return nullptr;
}
