// The PMS's controller of bench/run's FIAS rows: it waits for the service on a port (the
// service's [FIAS] client role), starts the link and drives key requests through it.
//
//   bench_fias rtt PORT XML_PORT COUNT   COUNT rounds of one key request KR to its answer KA
//                                        over the link and one XML IssueCard round trip on a
//                                        new connection to XML_PORT: "kr_p50_us xml_p50_us"
//   bench_fias rate PORT ENCODERS MS     one key request outstanding on each of the encoders
//                                        KC 1..ENCODERS, for MS ms: "per_second answered"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "text/FiasRecord.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "bench_fias: %s\n", what);
  std::exit(1);
}

// One link: the socket and the records read from it.
struct Link {
  int fd = -1;
  TFiasRecordReader reader;
  std::deque<TFiasRecord> records;

  void Send(const std::string& text) {
    const std::string bytes = EncodeFiasRecord(*ParseFiasRecord(text), "UTF-8");
    if (send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
      Fail("send");
  }
  TFiasRecord Next() {
    while (records.empty()) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 30000) != 1) Fail("no record in 30 s");
      char buffer[65536];
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) Fail("the service closed the link");
      for (auto& frame : reader.Feed(std::string_view(buffer, static_cast<size_t>(n))))
        if (auto record = DecodeFiasRecord(frame.Bytes, "UTF-8")) records.push_back(*record);
    }
    TFiasRecord record = records.front();
    records.pop_front();
    return record;
  }
  TFiasRecord NextOf(const std::string& id) {
    for (;;)
      if (TFiasRecord record = Next(); record.Id == id) return record;
  }
};

Link Linked(int port) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 1) != 0)
    Fail("can't listen");
  pollfd p{listener, POLLIN, 0};
  if (poll(&p, 1, 60000) != 1) Fail("the service did not connect in 60 s");
  Link link;
  link.fd = accept(listener, nullptr, nullptr);
  close(listener);
  setsockopt(link.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  link.Send("LS|DA261217|TI101500|");
  link.NextOf("LA");
  link.Send("LA|DA261217|TI101500|");
  return link;
}

// One XML IssueCard on a new connection, to its answer's 0 byte.
void XmlIssue(int port) {
  const std::string request =
      std::string(
          "<Request type=\"IssueCard\"><Id/><R>R1</R><B>00</B><F>12</F><Room>03</Room>"
          "<G>A</G><InDate>2026-12-17</InDate><InTime>10:15:00</InTime>"
          "<OutDate>2026-12-20</OutDate><OutTime>12:00:00</OutTime><IsCopy>0</IsCopy>"
          "</Request>") +
      '\0';
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) Fail("connect");
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  char buffer[4096];
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) Fail("no XML answer");
    if (std::find(buffer, buffer + n, '\0') != buffer + n) break;
  }
  close(fd);
}

long long Micros(Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

long long Median(std::vector<long long> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "rtt" && argc == 5) {
    Link link = Linked(std::atoi(argv[2]));
    const int xmlPort = std::atoi(argv[3]);
    std::vector<long long> kr, xml;
    for (int i = 0, count = std::atoi(argv[4]); i < count; ++i) {
      auto t0 = Clock::now();
      link.Send("KR|KC1|KTN|RN1203|GA261217|GD981220|G#" + std::to_string(i) + "|");
      link.NextOf("KA");
      kr.push_back(Micros(Clock::now() - t0));
      t0 = Clock::now();
      XmlIssue(xmlPort);
      xml.push_back(Micros(Clock::now() - t0));
    }
    std::printf("%lld %lld\n", Median(kr), Median(xml));
    return 0;
  }
  if (mode == "rate" && argc == 5) {
    Link link = Linked(std::atoi(argv[2]));
    const int encoders = std::atoi(argv[3]);
    // A room of its own for each encoder: the cards of one room are written one at a time
    // across the encoders, so keys for one room would measure the room's turn, not the link.
    const auto key = [&](int encoder) {
      link.Send("KR|KC" + std::to_string(encoder) + "|KTN|RN" + std::to_string(1200 + encoder) +
                "|GA261217|GD981220|");
    };
    const auto t0 = Clock::now();
    const auto end = t0 + std::chrono::milliseconds(std::atoi(argv[4]));
    for (int e = 1; e <= encoders; ++e) key(e);
    long long answered = 0;
    int outstanding = encoders;
    while (outstanding > 0) {
      const TFiasRecord answer = link.NextOf("KA");
      --outstanding;
      if (answer.Field("AS") == "OK") ++answered;
      if (Clock::now() < end) {
        key(std::atoi(answer.Field("KC").value_or("1").c_str()));
        ++outstanding;
      }
    }
    std::printf("%.1f %lld\n", answered * 1e6 / static_cast<double>(Micros(Clock::now() - t0)),
                answered);
    return 0;
  }
  std::fprintf(stderr, "usage: bench_fias rtt PORT XML_PORT COUNT | rate PORT ENCODERS MS\n");
  return 2;
}
