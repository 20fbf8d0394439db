// The kind's listeners started and stopped with their information lines and service notices:
// one for each device of the run (a further encoder listens on a port of its own); the main
// window and the headless run share it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "run/Run.h"

class TFiasLink;
class TServiceMonitor;
class TServiceStatus;
class TSysOption;
class TXmlListener;
struct TKindRow;

// The information line of one of several devices of the kind `row`, named as the row names
// them: "编码器 2 (Encoder2) 监听端口 8887".
std::string DeviceLine(const TKindRow& row, const TDevicePlace& place, int port);

class TListenerControl {
 public:
  // Where a line goes: the information lines (start, stop) and the error texts.
  using TLineSink = std::function<void(const std::string&)>;

  // The listeners of `run`'s devices, with its settings; the run outlives it. The devices are
  // taken as they are at Start.
  TListenerControl(TRun& run, TLineSink info, TLineSink error);
  // Stops the listeners if they still run.
  ~TListenerControl();

  // Where the lines go from now on (the main window takes them over from the start's).
  void SetSinks(TLineSink info, TLineSink error);

  // Binds the kind's port, each further device's port and the FIAS link's port in the server
  // role, before any driver is installed: raises with the system's text (a further device's
  // named, the FIAS port's with "FIAS: ") when one can't be bound; then none listens. Nothing
  // once bound.
  void Bind();
  // Shows the kind's start line and serves the bound ports (binding them first when Bind has
  // not run), each further device's with a line naming it, and tells the service manager
  // that the program is ready. A port that can't be bound here goes to the error sink and to
  // the service manager's status, and no listener serves. Then the FIAS link, when the
  // settings have one, with a line saying where (a link that can't start goes to the error
  // sink and the service manager's status as a port does, and the program is not ready).
  void Start();
  // Stops the FIAS link and the listeners together: neither takes anything new, keys and
  // requests queued on an encoder are left, the one under way on each encoder finishes and is
  // answered (the link's KA before its LE, at most 2 s for the controller's LE). Shows the stop
  // line or, when that took longer than 5 s, "Terminate Thread Timeout".
  void Stop();

  // The first device's listener while it exists.
  TXmlListener* Server() const {
    return Listeners_.empty() ? nullptr : Listeners_.front().Server.get();
  }

 private:
  struct TListener {
    std::unique_ptr<TXmlListener> Server;
    std::shared_ptr<TServiceStatus> Status;
  };

  TRun& Run_;
  TLineSink Info_;
  TLineSink Error_;
  std::vector<TListener> Listeners_;
  bool Started_ = false;
  // The FIAS link, when the settings have one.
  std::unique_ptr<TFiasLink> Fias_;
  // Where the link goes, said once it is under way.
  std::string FiasLine_;
  std::unique_ptr<TServiceMonitor> Monitor_;
};
