// Round trips of door-lock requests through the listener, the pipeline, the device worker and
// the handler, with an instant encoder; and what a thousand idle connections cost.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "driver/BaseDoorlockUnit.h"
#include "protocol/DeviceWorker.h"
#include "host/RequestDispatch.h"
#include "host/TcpServer.h"

namespace {

class InstantDoorlock : public TBaseDoorlock {
 public:
  bool ReadCard(int64_t& CardNo) override {
    CardNo = 439041101;
    return true;
  }
};

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  return fd;
}

// One read request on a fresh connection, answer read to the end.
void RoundTrip(int port) {
  const int fd = Connect(port);
  static const std::string request("<r type=\"ReadCard\"/>\0", 21);
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  char buffer[512];
  while (recv(fd, buffer, sizeof buffer, 0) > 0) {
  }
  close(fd);
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key)
    if (key == "VmRSS:") return status >> value, value;
  return 0;
}

struct Server {
  InstantDoorlock driver;
  TDeviceWorker worker;
  TTCPServer server{DispatchForKind(1), worker};
  Server() {
    DoorlockDriver = &driver;
    server.Activate(0);
  }
  ~Server() { DoorlockDriver = nullptr; }
};

void BM_ReadRequestRoundTrip(benchmark::State& state) {
  Server s;
  for (auto _ : state) RoundTrip(s.server.Port());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadRequestRoundTrip)->UseRealTime();

void BM_ThousandIdleConnections(benchmark::State& state) {
  Server s;
  std::vector<int> idle;
  const long before = ResidentKiB();
  for (int i = 0; i < 1000; ++i) {
    idle.push_back(Connect(s.server.Port()));
    while (s.server.ConnectionCount() < idle.size()) {
    }
  }
  const long after = ResidentKiB();
  for (auto _ : state) RoundTrip(s.server.Port());
  state.counters["idle_conn_KiB_each"] = static_cast<double>(after - before) / 1000.0;
  for (int fd : idle) close(fd);
}
BENCHMARK(BM_ThousandIdleConnections)->UseRealTime()->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
