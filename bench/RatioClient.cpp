// The load client of bench/run: the same requests, connections and clocks for the program and
// for the bare echo server, one measurement per call, its figures on one line.
//
//   bench_ratio rtt PORT REQUESTS               one client, a new connection per read request:
//                                               "p50_us p90_us"
//   bench_ratio keep PORT REQUESTS              one client, one connection held open (an issue
//                                               request with the keep-open field first, one
//                                               clearing it last): "p50_us p90_us"
//   bench_ratio rate PORTS CLIENTS MS           CLIENTS clients, a new connection per read
//                                               request, for MS ms: "per_second answered";
//                                               PORTS one port or several ("8886,8887"), the
//                                               clients spread over them in turn
//   bench_ratio idle PORT COUNT PID REQUESTS    COUNT idle connections held open while one
//                                               client times REQUESTS fresh reads: "threads_before
//                                               threads_after rss_before_kb rss_after_kb p50_us
//                                               accepted"
//   bench_ratio burst PORT CYCLES PARALLEL      CYCLES connect-request-close cycles from PARALLEL
//                                               clients started at once: "slow failed max_ms",
//                                               slow counting cycles of 900 ms or more, failed
//                                               those refused, reset or closed unanswered
//   bench_ratio listening PORT START_NS         waits until PORT accepts; prints the seconds since
//                                               START_NS (CLOCK_REALTIME)
//   bench_ratio status PID                      "threads rss_kb" of a process
//   bench_ratio crash PORT FILE ROUNDS          ROUNDS times: FILE made (the instant encoder's
//                                               next read crashes), a read (answered failed),
//                                               then reads until one succeeds: "p50_ms max_ms"
//                                               from the first read's answer to that success
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const std::string kReadRequest("<DoorRequest type=\"ReadCard\"></DoorRequest>\0", 44);

// An issue request whose position 11 sets the process-wide keep-open flag to `keep`.
std::string KeepOpenRequest(bool keep) {
  return std::string(
             "<DoorRequest type=\"IssueCard\"><Id>1</Id><RegisterId>B1</RegisterId>"
             "<BuildingCode>00</BuildingCode><FloorCode>01</FloorCode><RoomCode>101</RoomCode>"
             "<GuestName>Bench</GuestName><CheckInDate>2008-05-01</CheckInDate>"
             "<CheckInTime>14:00:00</CheckInTime><CheckOutDate>2008-05-03</CheckOutDate>"
             "<CheckOutTime>12:00:00</CheckOutTime><IsCopy>0</IsCopy><KeepOpen>") +
         (keep ? "1" : "0") + "</KeepOpen></DoorRequest>" + std::string(1, '\0');
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "bench_ratio: %s: %s\n", what, std::strerror(errno));
  std::exit(1);
}

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) Fail("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Sends one request and reads up to its answer's 0 byte; false when the connection ended first.
bool Exchange(int fd, const std::string& request, std::string* answer = nullptr) {
  size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (answer != nullptr) answer->append(buffer, static_cast<size_t>(n));
    if (std::memchr(buffer, 0, static_cast<size_t>(n)) != nullptr) return true;
  }
}

// One read request on a fresh connection; false when it was not answered.
bool FreshRead(int port) {
  const int fd = Connect(port);
  if (fd < 0) return false;
  const bool answered = Exchange(fd, kReadRequest);
  close(fd);
  return answered;
}

// A fresh read that returns once the program has closed its end too (it closes a connection
// after each request, when the request's last log line is written), so that a count of its
// sockets taken next holds none of it.
bool FreshReadToItsClose(int port) {
  const int fd = Connect(port);
  if (fd < 0) return false;
  bool answered = Exchange(fd, kReadRequest);
  char byte;
  while (answered) {
    const ssize_t n = recv(fd, &byte, 1, 0);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    answered = false;
  }
  close(fd);
  return answered;
}

double Micros(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(p * values.size()))];
}

// Round trips of fresh reads, after a short warm-up.
std::vector<double> FreshRoundTrips(int port, int requests) {
  for (int i = 0; i < 20; ++i) FreshRead(port);
  std::vector<double> times;
  times.reserve(requests);
  for (int i = 0; i < requests; ++i) {
    const auto start = Clock::now();
    if (!FreshRead(port)) Fail("unanswered read");
    times.push_back(Micros(Clock::now() - start));
  }
  return times;
}

int Rtt(int port, int requests) {
  const auto times = FreshRoundTrips(port, requests);
  std::printf("%.1f %.1f\n", Percentile(times, 0.5), Percentile(times, 0.9));
  return 0;
}

int Keep(int port, int requests) {
  const int fd = Connect(port);
  if (fd < 0 || !Exchange(fd, KeepOpenRequest(true))) Fail("keep-open request");
  for (int i = 0; i < 20; ++i)
    if (!Exchange(fd, kReadRequest)) Fail("warm-up read on the kept connection");
  std::vector<double> times;
  for (int i = 0; i < requests; ++i) {
    const auto start = Clock::now();
    if (!Exchange(fd, kReadRequest)) Fail("read on the kept connection");
    times.push_back(Micros(Clock::now() - start));
  }
  if (!Exchange(fd, KeepOpenRequest(false))) Fail("keep-open clearing request");
  close(fd);
  std::printf("%.1f %.1f\n", Percentile(times, 0.5), Percentile(times, 0.9));
  return 0;
}

int Rate(const std::vector<int>& ports, int clients, int ms) {
  std::atomic<long> answered{0};
  std::atomic<bool> go{false};
  Clock::time_point end;
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&, port = ports[static_cast<std::size_t>(c) % ports.size()]] {
      while (!go) std::this_thread::yield();
      long n = 0;
      while (Clock::now() < end)
        if (FreshRead(port)) ++n;
      answered += n;
    });
  const auto start = Clock::now();
  end = start + std::chrono::milliseconds(ms);
  go = true;
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%.1f %ld\n", answered / seconds, answered.load());
  return 0;
}

// "threads rss_kb" from /proc/PID/status.
std::pair<long, long> ProcessStatus(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long threads = -1, rss = -1;
  while (status >> key) {
    if (key == "Threads:") status >> threads;
    if (key == "VmRSS:") status >> rss;
    status.ignore(4096, '\n');
  }
  return {threads, rss};
}

// The program's open sockets: its connections and listener. Files it opens for a moment (a
// log line is written after the answer has gone) are left out, so that a count taken just after
// a request is not one too high for the rest of the run.
long OpenSockets(int pid) {
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd/";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) Fail("/proc/PID/fd");
  long n = 0;
  char target[64];
  while (const dirent* entry = readdir(dir)) {
    const ssize_t length = readlink((folder + entry->d_name).c_str(), target, sizeof target - 1);
    if (length > 0 && std::string(target, static_cast<size_t>(length)).rfind("socket:", 0) == 0)
      ++n;
  }
  closedir(dir);
  return n;
}

int Idle(int port, int count, int pid, int requests) {
  // The program's threads and memory once it has served a request, before the idle ones.
  for (int i = 0; i < 5; ++i)
    if (!FreshReadToItsClose(port)) Fail("read before the idle connections");
  const auto before = ProcessStatus(pid);
  const long sockets = OpenSockets(pid);
  // Opened a few at a time, each few accepted by the program before the next, so that the
  // figure is about holding connections, not about a short listen backlog (the burst measures
  // that). A connection that the system completed but the program never took is given up on
  // after 10 s without progress.
  constexpr int kStep = 8;
  std::vector<int> idle;
  idle.reserve(count);
  long accepted = 0;
  // The whole opening is given up on after two minutes: the figure then shows how many.
  const auto giveUp = Clock::now() + std::chrono::minutes(2);
  while (static_cast<int>(idle.size()) < count && Clock::now() < giveUp) {
    for (int i = 0; i < kStep && static_cast<int>(idle.size()) < count; ++i) {
      int fd = Connect(port);
      for (int retry = 0; fd < 0 && retry < 3; ++retry) {
        std::fprintf(stderr, "bench_ratio: idle connection %zu: %s; trying again\n", idle.size(),
                     std::strerror(errno));
        fd = Connect(port);
      }
      if (fd < 0) Fail("idle connection");
      idle.push_back(fd);
    }
    for (auto progress = Clock::now(); accepted < static_cast<long>(idle.size()) &&
                                       Clock::now() - progress < std::chrono::seconds(10);) {
      const long now = OpenSockets(pid) - sockets;
      if (now != accepted) progress = Clock::now();
      accepted = now;
      if (accepted < static_cast<long>(idle.size())) std::this_thread::yield();
    }
  }
  const auto times = FreshRoundTrips(port, requests);
  const auto after = ProcessStatus(pid);
  std::printf("%ld %ld %ld %ld %.1f %ld\n", before.first, after.first, before.second, after.second,
              Percentile(times, 0.5), accepted);
  for (int fd : idle) close(fd);
  return 0;
}

int Burst(int port, int cycles, int parallel) {
  std::atomic<int> next{0}, slow{0}, failed{0};
  std::atomic<long> maxUs{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int c = 0; c < parallel; ++c)
    threads.emplace_back([&] {
      while (!go) std::this_thread::yield();
      while (next++ < cycles) {
        const auto start = Clock::now();
        if (!FreshRead(port)) {
          ++failed;
          continue;
        }
        const long us = static_cast<long>(Micros(Clock::now() - start));
        if (us >= 900000) ++slow;
        long seen = maxUs;
        while (us > seen && !maxUs.compare_exchange_weak(seen, us)) {
        }
      }
    });
  go = true;
  for (auto& t : threads) t.join();
  std::printf("%d %d %.1f\n", slow.load(), failed.load(), maxUs / 1000.0);
  return 0;
}

// True when the connection is to itself: a connect to a port nobody listens on can meet its
// own ephemeral port, and then the system joins the socket to itself.
bool SelfConnected(int fd, int port) {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  return getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
         ntohs(local.sin_port) == port;
}

int Listening(int port, long long startNs) {
  for (;;) {
    const int fd = Connect(port);
    if (fd >= 0) {
      const bool self = SelfConnected(fd, port);
      close(fd);
      if (!self) break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long nowNs = now.tv_sec * 1000000000LL + now.tv_nsec;
  std::printf("%.3f\n", (nowNs - startNs) / 1e9);
  return 0;
}

// One read on a fresh connection: its answer's text (empty when unanswered).
std::string FreshReadAnswer(int port) {
  const int fd = Connect(port);
  if (fd < 0) return {};
  std::string answer;
  if (!Exchange(fd, kReadRequest, &answer)) answer.clear();
  close(fd);
  return answer;
}

int Crash(int port, const char* file, int rounds) {
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    if (FreshReadAnswer(port).find("<ResultCode>200<") == std::string::npos)
      Fail("read before the crash failed");
    std::ofstream(file).put('x');
    if (FreshReadAnswer(port).find("<ResultCode>500<") == std::string::npos)
      Fail("the crashed read was not answered as failed");
    const auto crashed = Clock::now();
    while (FreshReadAnswer(port).find("<ResultCode>200<") == std::string::npos) {
      if (Clock::now() - crashed > std::chrono::seconds(30)) Fail("no read served after a crash");
    }
    times.push_back(Micros(Clock::now() - crashed) / 1000);
  }
  std::printf("%.1f %.1f\n", Percentile(times, 0.5), *std::max_element(times.begin(), times.end()));
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string mode = argc > 1 ? argv[1] : "";
  auto arg = [&](int i) { return i < argc ? std::atoll(argv[i]) : 0LL; };
  if (mode == "rtt" && argc == 4) return Rtt(arg(2), arg(3));
  if (mode == "keep" && argc == 4) return Keep(arg(2), arg(3));
  if (mode == "rate" && argc == 5) {
    std::vector<int> ports;
    for (const char* p = argv[2]; *p != '\0';) {
      ports.push_back(std::atoi(p));
      while (*p != '\0' && *p != ',') ++p;
      if (*p == ',') ++p;
    }
    return Rate(ports, arg(3), arg(4));
  }
  if (mode == "idle" && argc == 6) return Idle(arg(2), arg(3), arg(4), arg(5));
  if (mode == "burst" && argc == 5) return Burst(arg(2), arg(3), arg(4));
  if (mode == "crash" && argc == 5) return Crash(arg(2), argv[3], arg(4));
  if (mode == "listening" && argc == 4) return Listening(arg(2), arg(3));
  if (mode == "status" && argc == 3) {
    const auto [threads, rss] = ProcessStatus(arg(2));
    std::printf("%ld %ld\n", threads, rss);
    return 0;
  }
  std::fprintf(stderr, "usage: see the head of bench/RatioClient.cpp\n");
  return 2;
}
