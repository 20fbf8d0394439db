// Round trips of door-lock requests through the listener, the pipeline, the device worker and
// the handler, with an instant encoder; and what a thousand idle connections cost.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LoopbackClient.h"
#include "frontends/xml/XmlKinds.h"
#include "frontends/xml/XmlListener.h"
#include "kinds/door/BaseDoorlockUnit.h"
#include "kinds/door/DoorlockKind.h"

namespace {

class InstantDoorlock : public TBaseDoorlock {
 public:
  bool ReadCard(uint64_t& CardNo) override {
    CardNo = 439041101;
    return true;
  }
};

// One read request on a fresh connection, answer read to the end.
void RoundTrip(int port) {
  testsupport::LoopbackClient client(port);
  client.Send(testsupport::Frame("<r type=\"ReadCard\"/>"));
  client.Read();
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key)
    if (key == "VmRSS:") return status >> value, value;
  return 0;
}

// A door-lock device with the instant driver, without a record store, and its listener.
struct Server {
  static TDeviceNeeds Needs(const TSysOption& settings) {
    TDeviceNeeds needs;
    needs.Settings = &settings;
    return needs;
  }
  TSysOption settings{""};
  InstantDoorlock driver;
  TDoorlockDevice device{Needs(settings)};
  TXmlListener server{XmlDispatchFor(DoorlockKindRow(), device, settings, nullptr)};
  Server() {
    device.Use(&driver);
    // Every connection of the benchmarks comes from one address: no cap per client.
    TListenRules rules;
    rules.MaxPerClient = 0;
    server.SetListenRules(rules);
    server.Activate(0);
  }
  ~Server() { device.Use(nullptr); }
};

void BM_ReadRequestRoundTrip(benchmark::State& state) {
  Server s;
  for (auto _ : state) RoundTrip(s.server.Port());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadRequestRoundTrip)->UseRealTime();

void BM_ThousandIdleConnections(benchmark::State& state) {
  Server s;
  std::vector<std::unique_ptr<testsupport::LoopbackClient>> idle;
  const long before = ResidentKiB();
  for (int i = 0; i < 1000; ++i) {
    idle.push_back(std::make_unique<testsupport::LoopbackClient>(s.server.Port()));
    while (s.server.ConnectionCount() < idle.size()) {
    }
  }
  const long after = ResidentKiB();
  for (auto _ : state) RoundTrip(s.server.Port());
  state.counters["idle_conn_KiB_each"] = static_cast<double>(after - before) / 1000.0;
}
BENCHMARK(BM_ThousandIdleConnections)->UseRealTime()->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
