// An encoder library for measuring the server alone: the maker's six functions, answering at
// once with fixed data, no file and no device.
//
//   BENCH_ENCODER_DELAY_MS   each IssueData, ReadData and CancelCard takes this long (default 0)
//   BENCH_ENCODER_STATS      a file that, after every timed call, holds one line
//                            "calls busy_ns first_start_ns last_end_ns" (steady clock)
//   BENCH_ENCODER_CRASH      a file: a ReadData that finds it removes it and aborts the
//                            process (the host's, when the library runs in one)
#include <NewICdll.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <unistd.h>

#ifdef _WIN32
#define BENCH_EXPORT extern "C" __declspec(dllexport)
#else
#define BENCH_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using Clock = std::chrono::steady_clock;

// What the environment asks of the library, read once.
struct TSettings {
  int DelayMs = 0;
  const char* StatsFile = nullptr;
  const char* CrashFile = nullptr;
  TSettings() {
    CrashFile = std::getenv("BENCH_ENCODER_CRASH");
    if (const char* delay = std::getenv("BENCH_ENCODER_DELAY_MS")) DelayMs = std::atoi(delay);
    StatsFile = std::getenv("BENCH_ENCODER_STATS");
  }
};

const TSettings& Settings() {
  static const TSettings settings;
  return settings;
}

// Time spent inside the card calls, for the encoder's busy share.
struct TStats {
  std::mutex Mutex;
  long Calls = 0;
  int64_t BusyNs = 0;
  int64_t FirstStartNs = 0;
  int64_t LastEndNs = 0;
} stats;

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// Runs one card operation as the encoder would: takes the configured time, counts it.
template <typename F>
int32_t CardCall(F operation) {
  const TSettings& settings = Settings();
  if (settings.DelayMs <= 0 && settings.StatsFile == nullptr) return operation();
  const int64_t start = Now();
  if (settings.DelayMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(settings.DelayMs));
  const int32_t result = operation();
  const int64_t end = Now();
  if (settings.StatsFile != nullptr) {
    std::lock_guard lock(stats.Mutex);
    if (stats.Calls++ == 0) stats.FirstStartNs = start;
    stats.BusyNs += end - start;
    stats.LastEndNs = end;
    if (std::FILE* file = std::fopen(settings.StatsFile, "w")) {
      std::fprintf(file, "%ld %lld %lld %lld\n", stats.Calls, static_cast<long long>(stats.BusyNs),
                   static_cast<long long>(stats.FirstStartNs),
                   static_cast<long long>(stats.LastEndNs));
      std::fclose(file);
    }
  }
  return result;
}

}  // namespace

BENCH_EXPORT int32_t NEWIC_CALL OpenPort() {
  return 0;
}

BENCH_EXPORT int32_t NEWIC_CALL ClosePort() {
  return 0;
}

BENCH_EXPORT int32_t NEWIC_CALL BeepNow() {
  return 0;
}

BENCH_EXPORT int32_t NEWIC_CALL IssueData(const char*, char* cardNo, int32_t) {
  return CardCall([cardNo] {
    std::strcpy(cardNo, "1A2B3C4D");
    return 0;
  });
}

BENCH_EXPORT int32_t NEWIC_CALL ReadData(char* content, char* cardNo, int32_t) {
  if (const char* crash = Settings().CrashFile; crash != nullptr && unlink(crash) == 0) abort();
  return CardCall([content, cardNo] {
    std::strcpy(content, "0101001");
    std::strcpy(cardNo, "1A2B3C4D");
    return 0;
  });
}

BENCH_EXPORT int32_t NEWIC_CALL CancelCard(char*, int32_t) {
  return CardCall([] { return 0; });
}
