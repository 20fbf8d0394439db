// The service manager kept informed while the listener runs: the status line pushed when it
// changes, at most once a second, and watchdog pings at half the manager's interval, sent only
// while both the listener's threads and the device worker answer a no-op probe. The device
// worker may stay on one task (a card under way) up to a limit before its silence counts: the
// probe queued behind that task has that long to come back. One thread, and only while a
// service manager watches; without one nothing runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TKindRow;
class TDevice;
class TDeviceWorker;
class TServiceStatus;
class TSysOption;
class TXmlListener;

class TServiceMonitor {
 public:
  // A probe: queues `back` to run where the probe looks; false when it can't be queued (the
  // listener no longer accepts).
  using TProbe = std::function<bool(std::function<void()> back)>;

  struct TSetup {
    // The status line now.
    std::function<std::string()> Line;
    // The service manager's watchdog interval; zero: no pings.
    std::chrono::microseconds Watchdog{0};
    TProbe Listener;
    TProbe Worker;
    // How long the worker's probe may stay away before the pings stop.
    std::chrono::seconds WorkerLimit{120};
  };

  explicit TServiceMonitor(TSetup setup);
  // Ends the thread; no status or ping follows.
  ~TServiceMonitor();
  TServiceMonitor(const TServiceMonitor&) = delete;
  TServiceMonitor& operator=(const TServiceMonitor&) = delete;

  // One listening server, the worker of the device it serves and its status.
  struct TWatched {
    TXmlListener* Server = nullptr;
    TDeviceWorker* Worker = nullptr;
    std::shared_ptr<TServiceStatus> Status;
  };

  // The monitor of the listening servers (one per device of the run) for the service manager
  // watching this process, with the worker limit of the settings: the status lines of all,
  // pings only while every listener and every worker moves; nullptr when no manager watches.
  // `more`, when given, adds a further part to the line (the FIAS link's).
  static std::unique_ptr<TServiceMonitor> ForServiceManager(std::vector<TWatched> watched,
                                                            const TSysOption& settings,
                                                            std::function<std::string()> more = {});

 private:
  void Run();

  TSetup Setup_;
  std::mutex Mutex_;
  std::condition_variable Wake_;
  bool Stopping_ = false;
  std::thread Thread_;
};

// The status of a kind's device served on the port: the device's state, the record store it
// keeps records in (door locks), the password of the settings; a further device's status
// names it ("door Encoder2 on port 8887: ..."). The device and the settings outlive the
// status.
std::shared_ptr<TServiceStatus> KindServiceStatus(const TKindRow& kind, TDevice& device,
                                                  const TSysOption& settings, int port,
                                                  const std::string& deviceName = {});
