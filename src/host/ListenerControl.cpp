#include "host/ListenerControl.h"

#include <exception>

#include "host/InterfaceGlobals.h"
#include "host/KindRows.h"
#include "host/ListenSettings.h"
#include "host/RequestDispatch.h"
#include "host/ServiceMonitor.h"
#include "host/ServiceNotify.h"
#include "host/TcpServer.h"
#include "protocol/DeviceWorker.h"
#include "settings/SysOptionUnit.h"

TListenerControl::TListenerControl(int32_t kind, TLineSink info, TLineSink error)
    : Kind_(kind), Info_(std::move(info)), Error_(std::move(error)) {}

TListenerControl::~TListenerControl() {
  Stop();
}

void TListenerControl::Start() {
  const TKindRow* kind = KindRow(Kind_);
  const int port = kind != nullptr ? KindPort(*kind) : 0;
  auto status = kind != nullptr ? KindServiceStatus(*kind, port) : nullptr;
  Server_ = std::make_unique<TTCPServer>(DispatchForKind(Kind_, status), *DeviceWorker);
  if (kind != nullptr) Info_(kind->StartLine);
  if (CurrentSysOption().UsesDefaultPassword()) Info_(kDefaultPasswordLine);
  try {
    Server_->SetListenRules(ListenRules(CurrentSysOption()));
    Server_->Activate(port);
    NotifyServiceReady(kind ? kind->StartLine : "");
    if (status) Monitor_ = TServiceMonitor::ForServiceManager(*Server_, *DeviceWorker, status);
  } catch (const std::exception& e) {
    NotifyServiceStatus(e.what());
    Error_(e.what());
  }
}

void TListenerControl::Stop() {
  if (!Server_) return;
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
