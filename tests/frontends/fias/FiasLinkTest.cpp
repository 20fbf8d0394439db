// The link's own behaviour with short timers and encoders the test holds: its own LS when the
// controller sends none, the check of a quiet link and the end of a dead one, keys taken only
// on a live link and answered as their encoders finish, answers kept across a drop, the stop
// with keys under way and queued, the server role's rule for replacing the link, and the log
// lines of a link that keeps failing.
#include "frontends/fias/FiasLink.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "DescriptorsUsedUp.h"
#include "FiasController.h"
#include "LogCapture.h"
#include "TestDeadline.h"
#include "net/ListenerAcceptor.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::FiasController;

// Encoders as the link reaches them: each a worker taking its operations one at a time in
// order, asking `wanted` as it takes one up, and holding it until the test lets it finish.
class Workers {
 public:
  explicit Workers(int count) {
    for (int i = 1; i <= count; ++i) threads_.emplace_back([this, i] { Run(i); });
  }
  ~Workers() {
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
    for (auto& t : threads_) t.join();
  }

  TKeyEncoders Encoders() {
    return {static_cast<int>(threads_.size()),
            [this](int encoderNo, TDoorlockOperation, std::function<bool()> wanted,
                   std::function<void(TDoorlockOutcome)> done) {
              std::lock_guard lock(mutex_);
              queues_[encoderNo].push_back({std::move(wanted), std::move(done)});
              changed_.notify_all();
            }};
  }
  // Lets the encoder finish one more operation.
  void Finish(int encoderNo) {
    std::lock_guard lock(mutex_);
    ++finishes_[encoderNo];
    changed_.notify_all();
  }
  // Waits until the encoder has taken up `count` operations to carry them out.
  bool Started(int encoderNo, int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return started_[encoderNo] >= count; });
  }
  int StartedNow(int encoderNo) {
    std::lock_guard lock(mutex_);
    return started_[encoderNo];
  }

 private:
  struct TJob {
    std::function<bool()> wanted;
    std::function<void(TDoorlockOutcome)> done;
  };

  void Run(int encoderNo) {
    for (;;) {
      TJob job;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ending_ || !queues_[encoderNo].empty(); });
        if (ending_) return;
        job = std::move(queues_[encoderNo].front());
        queues_[encoderNo].pop_front();
      }
      if (job.wanted && !job.wanted()) {
        job.done(TDoorlockOutcome{TOutcomeResult::Busy, 0, {}, false, {}});
        continue;
      }
      {
        std::unique_lock lock(mutex_);
        ++started_[encoderNo];
        changed_.notify_all();
        changed_.wait(lock, [&] { return ending_ || finishes_[encoderNo] > 0; });
        if (ending_) return;
        --finishes_[encoderNo];
      }
      job.done(
          TDoorlockOutcome{TOutcomeResult::Done, static_cast<uint64_t>(encoderNo), {}, false, {}});
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool ending_ = false;
  std::map<int, std::deque<TJob>> queues_;
  std::map<int, int> finishes_;
  std::map<int, int> started_;
  std::vector<std::thread> threads_;
};

TFiasLinkSetup ClientSetup(int port, TKeyEncoders encoders) {
  TFiasLinkSetup setup;
  setup.Settings.Port = port;
  setup.Settings.Host = "127.0.0.1";
  setup.Version = "1.0.0.0";
  setup.Encoders = std::move(encoders);
  // Before the keys' departure: a stay that is over is refused without an encoder.
  setup.Clock = [] { return EncodeDateTime({2026, 12, 17, 10, 15, 0}); };
  setup.LinkStartWait = std::chrono::milliseconds(200);
  setup.LinkCheck = std::chrono::milliseconds(300);
  setup.FirstRetry = std::chrono::milliseconds(50);
  setup.LongestRetry = std::chrono::milliseconds(200);
  setup.EndWait = std::chrono::milliseconds(500);
  return setup;
}

TFiasLinkSetup ServerSetup(TKeyEncoders encoders) {
  TFiasLinkSetup setup = ClientSetup(0, std::move(encoders));
  setup.Settings.Role = TFiasSettings::TRole::Server;
  setup.Settings.Host.clear();
  setup.ListenAddress = "127.0.0.1";
  setup.LinkCheck = std::chrono::minutes(5);
  return setup;
}

// The client role: the controller, `count` encoders and the link to the controller, started,
// with the log captured; `adjust` changes the setup first.
class ClientRole {
 public:
  explicit ClientRole(int count = 1, const std::function<void(TFiasLinkSetup&)>& adjust = {})
      : encoders(count), link(Setup(adjust)) {
    link.Start();
  }

  testsupport::LogCapture log;
  FiasController controller;
  Workers encoders;
  TFiasLink link;

 private:
  TFiasLinkSetup Setup(const std::function<void(TFiasLinkSetup&)>& adjust) {
    TFiasLinkSetup setup = ClientSetup(controller.Port(), encoders.Encoders());
    setup.Log = log.File();
    if (adjust) adjust(setup);
    return setup;
  }
};

// The ids of the records that come before the one with `last` (included), or all within the
// patience.
std::vector<std::string> IdsUpTo(FiasController& controller, const std::string& last) {
  std::vector<std::string> ids;
  while (auto record = controller.Next(5000)) {
    ids.push_back(record->Id);
    if (record->Id == last) break;
  }
  return ids;
}

long Count(const std::vector<std::string>& lines, const std::string& part) {
  return std::count_if(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != line.npos; });
}

TEST(FiasLinkTest, OwnLinkStartQuietLinkCheckAndReconnect) {
  ClientRole site(2);
  ASSERT_TRUE(site.controller.Accept());
  // No LS from the controller: the service's own, then its description on the controller's.
  const auto own = site.controller.Next(5000);
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->Id, "LS");
  const auto description = site.controller.Link(5000);
  ASSERT_EQ(description.size(), 6u);
  EXPECT_EQ(description.front().Id, "LD");
  EXPECT_EQ(description.back().Id, "LA");
  // Quiet: the service checks with LS; LA keeps the link.
  const auto check = site.controller.Next(5000);
  ASSERT_TRUE(check.has_value());
  EXPECT_EQ(check->Id, "LS");
  site.controller.Send("LA|");
  EXPECT_NE(site.link.StatusText().find("FIAS linked to 127.0.0.1"), std::string::npos)
      << site.link.StatusText();
  // The controller goes away: the service connects again.
  site.controller.Close();
  ASSERT_TRUE(site.controller.Accept(5000));
  EXPECT_EQ(site.controller.Link(5000).size(), 6u);
}

// A controller that takes the connection and never answers the link check: the link is taken
// for dead, ended and made again, and the log says why.
TEST(FiasLinkTest, AnUnansweredCheckEndsTheLink) {
  ClientRole site(1, [](TFiasLinkSetup& s) {
    s.LinkCheck = std::chrono::milliseconds(200);
    s.CheckAnswerWait = std::chrono::milliseconds(300);
  });
  ASSERT_TRUE(site.controller.Accept());
  ASSERT_EQ(site.controller.Link(5000).size(), 6u);
  const auto check = site.controller.NextOf("LS", 5000);
  ASSERT_TRUE(check.has_value());
  EXPECT_TRUE(site.controller.ClosedByService(5000));
  ASSERT_TRUE(site.controller.Accept(5000));
  EXPECT_EQ(site.controller.Link(5000).size(), 6u);
  EXPECT_EQ(Count(site.log.Lines(),
                  "FIAS 接口控制器 127.0.0.1:" + std::to_string(site.controller.Port()) +
                      " 0秒未答复链路检查, 断开连接"),
            1);
}

// Records count only on a live link: an LA before any start makes none, a key record before
// the controller's LA is not carried out nor answered, and a burst of LS is answered once.
TEST(FiasLinkTest, KeysOnlyOnALiveLinkAndOneAnswerToAStormOfStarts) {
  ClientRole site(1, [](TFiasLinkSetup& s) {
    s.LinkStartWait = std::chrono::minutes(1);
    s.RepeatedStart = std::chrono::minutes(1);
  });
  ASSERT_TRUE(site.controller.Accept());
  site.controller.Send("LA|");
  site.controller.Send("KR|KC1|RN1203|GD991220|G#1|");
  std::string storm;
  for (int i = 0; i < 200; ++i) storm += "\x02LS|DA261217|TI101500|\x03";
  site.controller.SendBytes(storm);
  EXPECT_EQ(IdsUpTo(site.controller, "LA"),
            (std::vector<std::string>{"LD", "LR", "LR", "LR", "LR", "LA"}));
  site.controller.Send("KR|KC1|RN1203|GD991220|G#2|");
  site.controller.Send("LA|");
  site.controller.Send("KR|KC1|RN1203|GD991220|G#3|");
  ASSERT_TRUE(site.encoders.Started(1, 1));
  site.encoders.Finish(1);
  const auto answer = site.controller.Next(5000);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->Id, "KA");
  EXPECT_EQ(answer->Field("G#"), "3");
  EXPECT_EQ(site.encoders.StartedNow(1), 1);

  const auto lines = site.log.Lines();
  EXPECT_EQ(Count(lines, "FIAS 链路尚未建立, 记录未处理: KR|"), 2);
  EXPECT_EQ(Count(lines, "FIAS 收到: LS|"), 1);
  EXPECT_EQ(Count(lines, "FIAS 重复收到 LS"), 1);
  EXPECT_EQ(Count(lines, "FIAS 发送: LD|"), 1);
}

TEST(FiasLinkTest, KeysAnsweredAsTheirEncodersFinish) {
  ClientRole site(2);
  ASSERT_TRUE(site.controller.Accept());
  ASSERT_EQ(site.controller.Link(5000).size(), 6u);
  site.controller.Send("KR|KC1|RN1203|GD991220|G#1|");
  site.controller.Send("KR|KC2|RN1204|GD991220|G#2|");
  ASSERT_TRUE(site.encoders.Started(2, 1));
  site.encoders.Finish(2);
  const auto first = site.controller.NextOf("KA", 5000);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->Field("G#"), "2");
  site.encoders.Finish(1);
  const auto second = site.controller.NextOf("KA", 5000);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->Field("G#"), "1");
  EXPECT_NE(site.link.StatusText().find("2 keys answered, 0 failed"), std::string::npos)
      << site.link.StatusText();
  // A stop ends the link with LE.
  std::thread stop([&] { site.link.Stop(); });
  const auto end = site.controller.NextOf("LE", 5000);
  EXPECT_TRUE(end.has_value());
  site.controller.Send("LE|");
  stop.join();
  EXPECT_EQ(site.link.StatusText(), "FIAS off");
}

// A key answered while the link is down is kept and goes out right after the next link
// comes alive; the PMS's resending of a key still under way cuts no second card.
TEST(FiasLinkTest, AnswersKeptAcrossADropAndAResentKeyCutOnce) {
  testsupport::TTestDeadline deadline(std::chrono::seconds(60), "the kept answers");
  // No check of a quiet link in between: a slow machine would see its LS first.
  ClientRole site(2, [](TFiasLinkSetup& s) {
    s.LinkStartWait = std::chrono::minutes(1);
    s.LinkCheck = std::chrono::minutes(1);
  });
  ASSERT_TRUE(site.controller.Accept());
  ASSERT_EQ(site.controller.Link(5000).size(), 6u);
  site.controller.Send("KR|KC1|RN1203|KTN|WS3|GD991220|G#1|");
  site.controller.Send("KR|KC2|RN1204|KTN|WS3|GD991220|G#2|");
  ASSERT_TRUE(site.encoders.Started(1, 1));
  ASSERT_TRUE(site.encoders.Started(2, 1));
  site.controller.Close();
  // The link has seen the drop: an answer written just before it would count as delivered.
  ASSERT_TRUE(site.log.WaitFor("的连接已断开"));
  site.encoders.Finish(2);  // while the link is down
  ASSERT_TRUE(site.controller.Accept(5000));
  ASSERT_EQ(site.controller.Link(5000).size(), 6u);
  const auto kept = site.controller.Next(5000);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->Id, "KA");
  EXPECT_EQ(kept->Field("G#"), "2");

  site.controller.Send("KR|KC1|RN1203|KTN|WS3|GD991220|G#1|TI101900|");
  // The resent key is read while the first is still under way, and only then does it finish.
  ASSERT_TRUE(site.log.WaitFor("FIAS 相同的请求正在执行, 不再重复执行: KR|KC1|"));
  site.encoders.Finish(1);
  const auto first = site.controller.NextOf("KA", 5000);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->Field("G#"), "1");
  EXPECT_FALSE(site.controller.NextOf("KA", 300).has_value());
  EXPECT_EQ(site.encoders.StartedNow(1), 1);
  EXPECT_NE(site.link.StatusText().find("2 keys answered, 0 failed, 1 answered late"),
            std::string::npos)
      << site.link.StatusText();
  EXPECT_EQ(Count(site.log.Lines(), "FIAS 相同的请求正在执行, 不再重复执行: KR|KC1|"), 1);
}

// A stop with keys in flight: the card under way finishes and its KA goes out before LE; the
// key queued behind it is not cut and is answered BY, as is a key that comes during the stop.
TEST(FiasLinkTest, AStopFinishesTheKeyUnderWayAndLeavesTheQueued) {
  ClientRole site;
  ASSERT_TRUE(site.controller.Accept());
  ASSERT_EQ(site.controller.Link(5000).size(), 6u);
  site.controller.Send("KR|KC1|RN1203|GD991220|G#1|");
  site.controller.Send("KR|KC1|RN1204|GD991220|G#2|");
  ASSERT_TRUE(site.encoders.Started(1, 1));
  site.link.BeginStop();
  site.controller.Send("KR|KC1|RN1205|GD991220|G#3|");
  const auto during = site.controller.NextOf("KA", 5000);
  ASSERT_TRUE(during.has_value());
  EXPECT_EQ(during->Field("G#"), "3");
  EXPECT_EQ(during->Field("AS"), "BY");
  EXPECT_EQ(during->Field("CT"), "Interface stopping, try again");

  auto stopped = std::async(std::launch::async, [&] { return site.link.Stop(); });
  site.encoders.Finish(1);
  std::vector<std::string> answers;
  while (auto record = site.controller.Next(5000)) {
    answers.push_back(record->Id + (record->Field("G#") ? *record->Field("G#") : "") +
                      record->Field("AS").value_or(""));
    if (record->Id == "LE") break;
  }
  EXPECT_EQ(answers, (std::vector<std::string>{"KA1OK", "KA2BY", "LE"}));
  site.controller.Send("LE|");
  EXPECT_TRUE(stopped.get());
  EXPECT_EQ(site.encoders.StartedNow(1), 1);
}

// A key record with a control character is answered UR with the reason, not dropped.
TEST(FiasLinkTest, AnUnreadableKeyRecordIsAnsweredWithTheReason) {
  ClientRole site;
  ASSERT_TRUE(site.controller.Accept());
  ASSERT_EQ(site.controller.Link(5000).size(), 6u);
  site.controller.SendBytes("\x02KR|KC1|WS3|RN12\n03|GD991220|\x03");
  const auto answer = site.controller.NextOf("KA", 5000);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->Field("AS"), "UR");
  EXPECT_EQ(answer->Field("CT"), "Unreadable: control char 0x0A in RN");
  EXPECT_EQ(answer->Field("WS"), "3");
  EXPECT_EQ(answer->Field("KC"), "1");
}

// The server role: a connection replaces the link only once it speaks FIAS; a silent one or one
// that connects and closes leaves the link alone and the log quiet; the replaced connection is
// closed, and the newest link is the one the stop ends.
TEST(FiasLinkTest, ServerRoleReplacesTheLinkOnlyWithAConnectionThatSpeaks) {
  // A replaced connection left open keeps the stop waiting for its keys' worker.
  testsupport::TTestDeadline deadline(std::chrono::seconds(60), "the server role's replacements");
  testsupport::LogCapture log;
  Workers encoders(1);
  TFiasLinkSetup setup = ServerSetup(encoders.Encoders());
  setup.Log = log.File();
  setup.LinkStartWait = std::chrono::minutes(1);
  TFiasLink link(std::move(setup));
  link.Bind();
  link.Start();
  const int port = link.Port();
  ASSERT_GT(port, 0);

  FiasController first, silent, scan, second, third;
  ASSERT_TRUE(first.Connect(port));
  ASSERT_EQ(first.Link(5000).size(), 6u);
  ASSERT_TRUE(silent.Connect(port));
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(scan.Connect(port));
    scan.Close();
  }
  first.Send("KZ|KC1|WS1|");
  ASSERT_TRUE(encoders.Started(1, 1));
  encoders.Finish(1);
  EXPECT_TRUE(first.NextOf("KZ", 5000).has_value()) << "the link is still the first's";

  ASSERT_TRUE(second.Connect(port));
  ASSERT_EQ(second.Link(5000).size(), 6u);
  EXPECT_TRUE(first.ClosedByService(5000));
  second.Send("KZ|KC1|WS1|");
  ASSERT_TRUE(encoders.Started(1, 2));
  encoders.Finish(1);
  EXPECT_TRUE(second.NextOf("KZ", 5000).has_value());
  EXPECT_NE(link.StatusText().find("FIAS linked to 127.0.0.1"), std::string::npos)
      << link.StatusText();
  ASSERT_TRUE(third.Connect(port));
  ASSERT_EQ(third.Link(5000).size(), 6u);
  EXPECT_TRUE(second.ClosedByService(5000));

  std::thread stop([&] { link.Stop(); });
  EXPECT_TRUE(third.NextOf("LE", 5000).has_value());
  third.Send("LE|");
  stop.join();

  const auto lines = log.Lines();
  EXPECT_EQ(Count(lines, "FIAS 接口控制器已连接: 127.0.0.1"), 1);
  EXPECT_EQ(Count(lines, "重新连接, 取代 127.0.0.1 的连接"), 2);
  EXPECT_EQ(Count(lines, "的连接已断开"), 0);
  EXPECT_EQ(Count(lines, "FIAS 发送: LE|"), 1);
}

// Out of descriptors, the server role's accept pauses between attempts rather than spinning,
// and the waiting controller is served once descriptors are free again.
TEST(FiasLinkTest, ServerRoleAcceptPausesWhileDescriptorsRunOut) {
  Workers encoders(1);
  TFiasLinkSetup setup = ServerSetup(encoders.Encoders());
  // The controller's LS, sent once descriptors are free, is the first thing the link reads:
  // the service's own LS must not come before it.
  setup.LinkStartWait = std::chrono::minutes(1);
  TFiasLink link(std::move(setup));
  link.Start();
  const int controller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(controller, 0);
  auto used = std::make_unique<testsupport::DescriptorsUsedUp>(controller);
  ASSERT_TRUE(used->Exhausted());
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(link.Port()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Three failed attempts take at least two pauses; a loop retrying at once makes them in
  // microseconds.
  const auto connected = std::chrono::steady_clock::now();
  ASSERT_EQ(connect(controller, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  while (link.AcceptBackoffs() < 3) std::this_thread::yield();
  EXPECT_GE(std::chrono::steady_clock::now() - connected,
            2 * std::chrono::milliseconds(TListenerAcceptor::kBackoffMs));
  used.reset();
  const std::string start = "\x02LS|DA261217|TI101500|\x03";
  ASSERT_EQ(send(controller, start.data(), start.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(start.size()));
  char first[4] = {};
  ASSERT_EQ(recv(controller, first, sizeof first, MSG_WAITALL), 4);
  EXPECT_EQ(std::string(first, 4), "\x02LD|");
  close(controller);
}

// Peers AllowedClients refuses: one log line for a burst, with the count at the stop.
TEST(FiasLinkTest, RefusedPeersLoggedOnceAMinute) {
  testsupport::LogCapture log;
  Workers encoders(1);
  TFiasLinkSetup setup = ServerSetup(encoders.Encoders());
  setup.Log = log.File();
  setup.AllowedPeer = [](const std::string&) { return false; };
  TFiasLink link(std::move(setup));
  link.Start();
  for (int i = 0; i < 5; ++i) {
    FiasController peer;
    ASSERT_TRUE(peer.Connect(link.Port()));
    EXPECT_TRUE(peer.ClosedByService(5000));
  }
  link.Stop();
  const auto lines = log.Lines();
  EXPECT_EQ(Count(lines, "FIAS 拒绝来自 127.0.0.1 的连接"), 1);
  EXPECT_EQ(Count(lines, "FIAS 另有 4 次拒绝连接未记录"), 1);
}

// A controller that accepts and closes at once, again and again: one line for the outage, not
// two for every attempt; a link that came alive and dropped is a new outage.
TEST(FiasLinkTest, AFlappingControllerWritesOneLineAnOutage) {
  ClientRole site;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(site.controller.Accept(5000));
    site.controller.Close();
  }
  ASSERT_TRUE(site.controller.Accept(5000));
  ASSERT_EQ(site.controller.Link(5000).size(), 6u);
  site.controller.Close();
  ASSERT_TRUE(site.controller.Accept(5000));
  ASSERT_EQ(site.controller.Link(5000).size(), 6u);
  const auto lines = site.log.Lines();
  EXPECT_EQ(Count(lines, "FIAS 已连接接口控制器"), 1);
  EXPECT_EQ(Count(lines, "的连接已断开"), 2);
}

}  // namespace
