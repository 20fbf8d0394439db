// The front ends a run serves its devices through (the XML ports, the FIAS link), as one list:
// each is built from the run's settings as read once, bound before any driver is installed,
// started, stopped and asked for its status by the run's listener control, which names none of
// them. A protocol is added by its folder under frontends/ and one line in FrontEndTable.h.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/ListenRules.h"
#include "service/ServiceMonitor.h"

class TRun;

class TFrontEnd {
 public:
  using TLineSink = std::function<void(const std::string&)>;

  virtual ~TFrontEnd() = default;

  // Binds its ports before any driver is installed; raises with the text to show when one
  // can't be bound.
  virtual void Bind() = 0;
  // Serves its bound ports or starts its link; `info` gets its lines. Raises with the text to
  // show when it can't.
  virtual void Start(const TLineSink& info) = 0;
  // Takes nothing new from now on; what is under way goes on.
  virtual void BeginStop() = 0;
  // Waits at most `patience` for what is under way to end (it is never cut off, and ends
  // later if it must); false when it took longer.
  virtual bool Stop(std::chrono::milliseconds patience) = 0;
  // What the service manager's watchdog watches of it (listeners, their workers, their counts).
  virtual std::vector<TServiceMonitor::TWatched> Watched() const { return {}; }
  // Its part of the service's status line; empty: none.
  virtual std::string StatusText() const { return {}; }
};

// What a front end is built from: the run (its kind, devices and settings) and the listening
// rules of [SysOption], read once for all front ends.
struct TFrontEndNeeds {
  TRun& Run;
  const TListenRules& Rules;
};

// One line of the front ends' table: its name, and how it is built from the run. A front end
// that the run's settings do not ask for (or that does not serve the run's kind) builds nothing.
// Raises naming the section and key for a setting that can't be used.
struct TFrontEndRow {
  const char* Name = "";
  std::unique_ptr<TFrontEnd> (*Create)(const TFrontEndNeeds& needs) = nullptr;
};

// Every front end, in the order they start.
const std::vector<TFrontEndRow>& FrontEndRows();
