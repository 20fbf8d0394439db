// One driver library call's round trip through a driver host, and the host's start, as the
// server starts a host for the library: the native host for a library of this platform, the
// Windows host under wine for a Windows DLL (with the caller's WINEPREFIX).
//
//   bench_host_call <program folder> <encoder library> [calls] [starts]
//
// Starts the host once (the first start: under wine it starts the prefix's wineserver when none
// runs), then `starts` times more (default 5), each time until the library is loaded; then
// calls BeepNow `calls` times (default 1000) on one host. Prints one line:
// "first_start_s start_median_s start_max_s call_p50_us call_p99_us".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/DriverHost.h"
#include "device/DriverHostCommand.h"
#include "library/SharedLibrary.h"

namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

double Seconds(Clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: bench_host_call <program folder> <library> [calls] [starts]\n");
    return 64;
  }
  const int calls = argc > 3 ? std::atoi(argv[3]) : 1000;
  const int starts = argc > 4 ? std::atoi(argv[4]) : 5;
  if (calls < 1 || starts < 1) {
    std::fprintf(stderr, "bench_host_call: calls and starts must be at least 1\n");
    return 64;
  }
  try {
    const TDriverHostSetup setup =
        DriverHostSetup(argv[1], "encoder", argv[2], "编码器库", std::chrono::milliseconds(15000),
                        std::chrono::milliseconds(60000));
    TDriverHost host(setup);
    const auto first = Clock::now();
    host.Start();
    const double firstSeconds = Seconds(Clock::now() - first);
    host.Stop();
    std::vector<double> startSeconds;
    for (int i = 0; i < starts; ++i) {
      const auto begun = Clock::now();
      host.Start();
      startSeconds.push_back(Seconds(Clock::now() - begun));
      if (i + 1 < starts) host.Stop();
    }
    std::vector<double> callMicroseconds;
    for (int i = 0; i < calls; ++i) {
      const auto begun = Clock::now();
      TDriverCallResult result = host.Call("BeepNow");
      callMicroseconds.push_back(Seconds(Clock::now() - begun) * 1e6);
      if (!result.Returned) {
        std::fprintf(stderr, "bench_host_call: %s\n", result.Failure.c_str());
        return 1;
      }
    }
    host.Stop();
    std::printf("%.3f %.3f %.3f %.1f %.1f\n", firstSeconds, Percentile(startSeconds, 0.5),
                *std::max_element(startSeconds.begin(), startSeconds.end()),
                Percentile(callMicroseconds, 0.5), Percentile(callMicroseconds, 0.99));
  } catch (const ELibraryError& error) {
    std::fprintf(stderr, "bench_host_call: %s\n", error.what());
    return 1;
  }
  return 0;
}
