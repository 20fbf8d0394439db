// The run's front ends (FrontEndRows: the XML ports, one for each device of the run, and the
// FIAS link) bound, started and stopped together, with their information lines and service
// notices; the main window and the headless run share it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/ListenRules.h"
#include "run/Run.h"

class TFrontEnd;
class TServiceMonitor;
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

  // Reads the listening rules of [SysOption] once and builds the front ends that the run's
  // settings ask for, then binds each one's ports, before any driver is installed: raises with
  // the text to show (a further device's named, the FIAS port's with "FIAS: ") when a setting
  // can't be used or a port can't be bound; then none listens. Nothing once bound.
  void Bind();
  // Shows the kind's start line and starts the front ends in the table's order (binding them
  // first when Bind has not run), each with its lines, and tells the service manager that the
  // program is ready. A front end that can't start (a port that can't be bound here, a link
  // that can't start) goes to the error sink and to the service manager's status, no later one
  // starts, and the program is not ready.
  void Start();
  // Stops the front ends together: none takes anything new, keys and requests queued on an
  // encoder are left, the one under way on each encoder finishes and is answered (the link's
  // KA before its LE, at most 2 s for the controller's LE). Shows the stop line or, when that
  // took longer than 5 s, "Terminate Thread Timeout".
  void Stop();

  // The first device's XML listener while it runs.
  TXmlListener* Server() const;

 private:
  TRun& Run_;
  TLineSink Info_;
  TLineSink Error_;
  // The listening rules, read once at Bind; the front ends keep a reference.
  std::unique_ptr<TListenRules> Rules_;
  std::vector<std::unique_ptr<TFrontEnd>> FrontEnds_;
  bool Bound_ = false;
  bool Started_ = false;
  std::unique_ptr<TServiceMonitor> Monitor_;
};
