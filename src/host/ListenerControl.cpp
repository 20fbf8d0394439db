/*
 * Runs one listener for a device and reports its course to the two sinks and the service manager.
 * Start creates the server, applies the rules and activates it; Stop undoes this in reverse and
 * does nothing without a server.
 */
#include "host/ListenerControl.h"

#include <exception>

#include "host/KindRows.h"
#include "host/ListenSettings.h"
#include "host/ListenerLines.h"
#include "host/RequestDispatch.h"
#include "host/ServiceMonitor.h"
#include "host/ServiceNotify.h"
#include "host/TcpServer.h"
#include "protocol/Device.h"
#include "settings/SysOptionUnit.h"

TListenerControl::TListenerControl(const TKindRow& row, TDevice& device, const TSysOption& settings,
                                   TLineSink info, TLineSink error)
    : Row_(row),
      Device_(device),
      Settings_(settings),
      Info_(std::move(info)),
      Error_(std::move(error)) {}

TListenerControl::~TListenerControl() {
  Stop();
}

void TListenerControl::Start() {
  const int port = KindPort(Row_, Settings_);
  // The dispatch and the monitor share this one status object.
  auto status = KindServiceStatus(Row_, Device_, Settings_, port);
  Server_ = std::make_unique<TTCPServer>(DispatchFor(Row_, Device_, status), Device_.Worker());
  Info_(Row_.StartLine);
  if (Settings_.UsesDefaultPassword()) Info_(kDefaultPasswordLine);
  try {
    // The rules have to be set before Activate, which binds the port by them.
    Server_->SetListenRules(ListenRules(Settings_));
    Server_->Activate(port);
    NotifyServiceReady(Row_.StartLine);
    // Reached only once the port is listening. After an error there is no monitor, but Server_
    // stays set, so Stop still runs in full.
    Monitor_ = TServiceMonitor::ForServiceManager(*Server_, Device_.Worker(), Settings_, status);
  } catch (const std::exception& e) {
    NotifyServiceStatus(e.what());
    Error_(e.what());
  }
}

void TListenerControl::Stop() {
  if (!Server_) return;
  // The monitor was given a reference to the server, so it goes first.
  Monitor_.reset();
  NotifyServiceStopping();
  if (Server_->Deactivate(5000))
    Info_(kStopLine);
  else
    Error_("Terminate Thread Timeout");
  // A request still running on the encoder after the wait is never cut off: it finishes and
  // is answered, the requests queued behind it are dropped, then the listener goes.
  Server_.reset();
}
