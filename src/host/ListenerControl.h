// The kind's listener started and stopped with its information lines and service notices;
// the main window and the headless run share it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TDevice;
class TServiceMonitor;
class TSysOption;
class TTCPServer;
struct TKindRow;

class TListenerControl {
 public:
  // Where a line goes: the information lines (start, stop) and the error texts.
  using TLineSink = std::function<void(const std::string&)>;

  // The listener of `row`'s kind, serving `device` with `settings`; all three outlive it.
  TListenerControl(const TKindRow& row, TDevice& device, const TSysOption& settings, TLineSink info,
                   TLineSink error);
  // Stops the listener if it still runs.
  ~TListenerControl();

  // Shows the kind's start line and listens on the kind's port; a port that can't be bound
  // goes to the error sink and to the service manager, and the run goes on without listening.
  void Start();
  // Stops the listener (at most 5 s for the pipelines), shows the stop line or, past the
  // wait, "Terminate Thread Timeout"; a request still on the encoder finishes first.
  void Stop();

  // The listener while it exists.
  TTCPServer* Server() const { return Server_.get(); }

 private:
  const TKindRow& Row_;
  TDevice& Device_;
  const TSysOption& Settings_;
  TLineSink Info_;
  TLineSink Error_;
  std::unique_ptr<TTCPServer> Server_;
  std::unique_ptr<TServiceMonitor> Monitor_;
};
