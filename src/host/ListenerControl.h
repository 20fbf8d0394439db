// The kind's listeners started and stopped with their information lines and service notices:
// one for each device of the run (a further encoder listens on a port of its own); the main
// window and the headless run share it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/Run.h"

class TFiasLink;
class TServiceMonitor;
class TServiceStatus;
class TSysOption;
class TTCPServer;
struct TKindRow;

// The information line of one of several devices: "编码器 2 (Encoder2) 监听端口 8887".
std::string DeviceLine(const TDevicePlace& place, int port);

class TListenerControl {
 public:
  // Where a line goes: the information lines (start, stop) and the error texts.
  using TLineSink = std::function<void(const std::string&)>;

  // The listeners of `run`'s devices, with its settings; the run outlives it. The devices are
  // taken as they are at Start.
  TListenerControl(TRun& run, TLineSink info, TLineSink error);
  // Stops the listeners if they still run.
  ~TListenerControl();

  // Shows the kind's start line and listens on the kind's port, and on each further device's
  // port with a line naming it; a port that can't be bound goes to the error sink and to the
  // service manager, and the run goes on without that listener. Then the FIAS link, when the
  // settings have one, with a line saying where (its port that can't be bound goes to the
  // error sink as a listener's does).
  void Start();
  // Stops the FIAS link (LE, at most 2 s for the controller's), then the listeners (at most
  // 5 s for the pipelines), shows the stop line or, past the wait, "Terminate Thread
  // Timeout"; a request still on an encoder finishes first.
  void Stop();

  // The first device's listener while it exists.
  TTCPServer* Server() const {
    return Listeners_.empty() ? nullptr : Listeners_.front().Server.get();
  }

 private:
  struct TListener {
    std::unique_ptr<TTCPServer> Server;
    std::shared_ptr<TServiceStatus> Status;
  };

  TRun& Run_;
  TLineSink Info_;
  TLineSink Error_;
  std::vector<TListener> Listeners_;
  // The FIAS link, when the settings have one.
  std::unique_ptr<TFiasLink> Fias_;
  std::unique_ptr<TServiceMonitor> Monitor_;
};
