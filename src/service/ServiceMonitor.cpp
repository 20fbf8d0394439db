/*
 * Runs one background thread that pushes changed status lines to the service manager and sends
 * watchdog pings while the probed threads respond. ForServiceManager folds the watched servers and
 * workers into one listener probe and one worker probe, and the constructor starts Run on them.
 * Probe callbacks may run on other threads and report back through atomics alone. Servers and
 * workers are held as plain pointers, so they must outlive the monitor.
 */
#include "service/ServiceMonitor.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

#include "frontends/xml/XmlListener.h"
#include "protocol/DeviceWorker.h"
#include "protocol/KindRow.h"
#include "service/ServiceNotify.h"
#include "service/ServiceStatus.h"
#include "settings/SysOptionUnit.h"

namespace {

using TSteady = std::chrono::steady_clock;

// A probe on its way: when it went out and whether it came back. Shared with the probe's
// callback, which may run after the monitor has gone.
struct TProbeState {
  // Starts true so that the first Resend goes out.
  std::atomic<bool> Back{true};
  // Touched by the monitor's thread alone, so it needs no atomic.
  TSteady::time_point Sent;

  // Sends the probe again when the last one came back.
  void Resend(const TServiceMonitor::TProbe& probe, const std::shared_ptr<TProbeState>& self) {
    // At most one probe is out at a time: a stuck thread gathers no queue of them, and Sent keeps
    // the time of the unanswered one.
    if (!Back) return;
    // Cleared before sending, because the callback may run before the probe call returns and its
    // answer would otherwise be overwritten.
    Back = false;
    Sent = TSteady::now();
    if (!probe([self] { self->Back = true; })) Back = false;
  }
};

}  // namespace

TServiceMonitor::TServiceMonitor(TSetup setup) : Setup_(std::move(setup)) {
  Thread_ = std::thread([this] { Run(); });
}

TServiceMonitor::~TServiceMonitor() {
  {
    // Set under the mutex so that Run can't miss the wake-up between checking Stopping_ and going
    // to sleep.
    std::lock_guard lock(Mutex_);
    Stopping_ = true;
  }
  Wake_.notify_all();
  // Waits for a status or probe call that Run is in the middle of.
  Thread_.join();
}

void TServiceMonitor::Run() {
  using namespace std::chrono;
  const auto watchdog = duration_cast<TSteady::duration>(Setup_.Watchdog);
  const TSteady::duration pingEvery = watchdog / 2;
  // A 30 s watchdog gives a ping every 15 s and a tick of 1 s; a 1 s watchdog gives 0.5 s for
  // both. Zero is handled apart, since half of it would make the loop spin without sleeping.
  const TSteady::duration tick = watchdog > watchdog.zero()
                                     ? std::min<TSteady::duration>(seconds(1), pingEvery)
                                     : TSteady::duration(seconds(1));
  auto listener = std::make_shared<TProbeState>();
  auto worker = std::make_shared<TProbeState>();
  std::string shown;
  std::optional<TSteady::time_point> lastShown;
  TSteady::time_point nextPing = TSteady::now() + pingEvery;
  if (watchdog > watchdog.zero()) {
    listener->Resend(Setup_.Listener, listener);
    worker->Resend(Setup_.Worker, worker);
  }

  std::unique_lock lock(Mutex_);
  while (!Stopping_) {
    // The status line and the probes run unlocked, so the destructor can set Stopping_ meanwhile.
    lock.unlock();
    const auto now = TSteady::now();
    // The status at most once a second, and only when it changed.
    if (!lastShown || now - *lastShown >= seconds(1)) {
      std::string line = Setup_.Line();
      if (line != shown) {
        NotifyServiceStatus(line);
        shown = std::move(line);
        lastShown = now;
      }
    }
    if (watchdog > watchdog.zero() && now >= nextPing) {
      // The listener's threads must have run the last probe; the worker may still be on a
      // task that started within its limit.
      const bool listenerMoves = listener->Back;
      // With a limit of 120 s, a worker silent since its probe still allows a ping after 105 s,
      // but none after 121 s.
      const bool workerMoves = worker->Back || now - worker->Sent < Setup_.WorkerLimit;
      if (listenerMoves && workerMoves) NotifyServiceWatchdog();
      listener->Resend(Setup_.Listener, listener);
      worker->Resend(Setup_.Worker, worker);
      nextPing = now + pingEvery;
    }
    lock.lock();
    Wake_.wait_for(lock, tick, [this] { return Stopping_; });
  }
}

namespace {

// One probe over several: `back` runs once all of them have come back.
TServiceMonitor::TProbe AllOf(std::vector<TServiceMonitor::TProbe> probes) {
  return [probes = std::move(probes)](std::function<void()> back) {
    // Each round has its own counter. With two devices it goes from 2 to 1 to 0, and the one
    // callback that reaches 0 runs `back`. After a refused probe the count can't reach 0, so
    // `back` never runs for that round.
    auto left = std::make_shared<std::atomic<std::size_t>>(probes.size());
    auto shared = std::make_shared<std::function<void()>>(std::move(back));
    for (const auto& probe : probes)
      if (!probe([left, shared] {
            if (--*left == 0) (*shared)();
          }))
        return false;
    return true;
  };
}

}  // namespace

std::unique_ptr<TServiceMonitor> TServiceMonitor::ForServiceManager(
    std::vector<TWatched> watched, const TSysOption& settings, std::function<std::string()> more) {
  // An empty list must stop here: AllOf over no probes would never call back.
  if (!ServiceManagerWatching() || watched.empty()) return nullptr;
  TSetup setup;
  std::vector<std::shared_ptr<TServiceStatus>> statuses;
  std::vector<TProbe> listeners;
  std::vector<TProbe> workers;
  for (const TWatched& w : watched) {
    statuses.push_back(w.Status);
    listeners.push_back(
        [server = w.Server](std::function<void()> back) { return server->Probe(std::move(back)); });
    workers.push_back([worker = w.Worker](std::function<void()> back) {
      // An empty task: it comes back once the worker has got to it, whatever the exception
      // argument says.
      worker->Post([] {}, [back = std::move(back)](std::exception_ptr) { back(); });
      return true;
    });
  }
  // Several devices: their lines one after the other.
  setup.Line = [statuses, more] {
    std::string line;
    for (const auto& status : statuses) line += (line.empty() ? "" : " | ") + status->Line();
    if (more) line += " | " + more();
    return line;
  };
  setup.Watchdog = ServiceWatchdogInterval();
  setup.Listener = AllOf(std::move(listeners));
  setup.Worker = AllOf(std::move(workers));
  // A setting of zero or less becomes one second.
  setup.WorkerLimit = std::chrono::seconds(std::max(1, settings.WatchdogBusySeconds));
  return std::make_unique<TServiceMonitor>(std::move(setup));
}

std::shared_ptr<TServiceStatus> KindServiceStatus(const TKindRow& kind, TDevice& device,
                                                  const TSysOption& settings, int port,
                                                  const std::string& deviceName) {
  TServiceStatus::TSources sources;
  sources.Device = [&device] { return device.State(); };
  sources.Store = [&device] { return device.StoreState(); };
  sources.DefaultPassword = [&settings] { return settings.UsesDefaultPassword(); };
  return std::make_shared<TServiceStatus>(
      deviceName.empty() ? std::string(kind.Name) : std::string(kind.Name) + " " + deviceName, port,
      std::move(sources));
}
