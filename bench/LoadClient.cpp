// A load client for the door-lock server: many clients at once, each request on a fresh
// loopback connection, every outcome counted.
//
//   bench_load PORT CLIENTS REQUESTS [issue|read] [PROGRESS_FILE]
//
// REQUESTS are shared out among CLIENTS threads. Issue requests carry a register id unique in
// the run ("S<client>-<n>"), so the rows they leave can be counted one by one. Every
// thousandth answer the number of requests done so far is written to PROGRESS_FILE. A client
// whose connection is refused stops: the server has gone. The last line is the summary.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// How long one answer may take before the request counts as unanswered.
constexpr int kAnswerPatienceMs = 120000;

// The outcomes of the requests.
struct TCounts {
  std::atomic<long> Ok{0};        // an answer with result code 200
  std::atomic<long> Failed{0};    // an answer with result code 500
  std::atomic<long> Other{0};     // an answer of any other form
  std::atomic<long> Closed{0};    // closed by the server without an answer
  std::atomic<long> TimedOut{0};  // no answer within the patience
  std::atomic<long> Refused{0};   // no connection (the server had stopped)
  std::atomic<long> Done{0};
};

std::string IssueRequest(int client, long n) {
  return "<DoorRequest type=\"IssueCard\"><Id>1</Id><RegisterId>S" + std::to_string(client) + "-" +
         std::to_string(n) +
         "</RegisterId><BuildingCode>00</BuildingCode><FloorCode>01</FloorCode><RoomCode>" +
         std::to_string(100 + client) +
         "</RoomCode><GuestName>张三</GuestName><CheckInDate>2008-05-01</CheckInDate>"
         "<CheckInTime>14:00:00</CheckInTime><CheckOutDate>2008-05-03</CheckOutDate>"
         "<CheckOutTime>12:00:00</CheckOutTime><IsCopy>0</IsCopy></DoorRequest>" +
         std::string(1, '\0');
}

std::string ReadRequest() {
  return std::string("<DoorRequest type=\"ReadCard\"></DoorRequest>\0", 44);
}

enum class EOutcome { kAnswer, kClosed, kTimedOut, kRefused };

// One request on a fresh connection; `answer` gets the bytes before the 0 byte.
EOutcome RoundTrip(int port, const std::string& request, std::string& answer) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return EOutcome::kRefused;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return EOutcome::kRefused;
  }
  size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  answer.clear();
  EOutcome outcome = EOutcome::kClosed;
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    const int r = poll(&ready, 1, kAnswerPatienceMs);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) {
      outcome = EOutcome::kTimedOut;
      break;
    }
    char buffer[1024];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
    const size_t zero = answer.find('\0');
    if (zero != std::string::npos) {
      answer.resize(zero);
      outcome = EOutcome::kAnswer;
      break;
    }
  }
  close(fd);
  return outcome;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s PORT CLIENTS REQUESTS [issue|read] [PROGRESS_FILE]\n", argv[0]);
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const int clients = std::atoi(argv[2]);
  const long requests = std::atol(argv[3]);
  const bool issue = argc < 5 || std::string(argv[4]) == "issue";
  const std::string progressFile = argc >= 6 ? argv[5] : "";

  TCounts counts;
  std::atomic<long> next{0};
  std::mutex progressMutex;
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int client = 0; client < clients; ++client)
    threads.emplace_back([&, client] {
      std::string answer;
      for (long n = next++; n < requests; n = next++) {
        const auto outcome =
            RoundTrip(port, issue ? IssueRequest(client, n) : ReadRequest(), answer);
        if (outcome == EOutcome::kRefused) {
          ++counts.Refused;
          return;
        }
        if (outcome == EOutcome::kClosed) ++counts.Closed;
        if (outcome == EOutcome::kTimedOut) ++counts.TimedOut;
        if (outcome == EOutcome::kAnswer) {
          if (answer.find("<ResultCode>200</ResultCode>") != std::string::npos)
            ++counts.Ok;
          else if (answer.find("<ResultCode>500</ResultCode>") != std::string::npos)
            ++counts.Failed;
          else
            ++counts.Other;
        }
        const long done = ++counts.Done;
        if (!progressFile.empty() && done % 1000 == 0) {
          std::lock_guard lock(progressMutex);
          std::ofstream(progressFile + ".tmp") << done << "\n";
          std::rename((progressFile + ".tmp").c_str(), progressFile.c_str());
        }
      }
    });
  for (auto& t : threads) t.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf(
      "requests %ld answered-200 %ld answered-500 %ld answered-other %ld closed-unanswered %ld "
      "timed-out %ld refused %ld seconds %.1f per-second %.0f\n",
      counts.Done.load(), counts.Ok.load(), counts.Failed.load(), counts.Other.load(),
      counts.Closed.load(), counts.TimedOut.load(), counts.Refused.load(), seconds,
      static_cast<double>(counts.Done.load()) / seconds);
  return 0;
}
