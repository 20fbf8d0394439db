// The link's own timing with short timers: the service's own LS when the controller sends
// none, the check of a quiet link, connecting again after the controller went away, and the
// keys answered as their encoders finish, whichever finishes first.
#include "frontends/fias/FiasLink.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "FiasController.h"

namespace {

using testsupport::FiasController;

// Encoders whose operations finish when the test says so, each on a thread of its own.
class HeldEncoders {
 public:
  ~HeldEncoders() {
    Release(1);
    Release(2);
    for (auto& t : threads_) t.join();
  }

  TKeyEncoders Encoders() {
    return {2,
            [this](int encoderNo, TDoorlockOperation, std::function<void(TDoorlockOutcome)> done) {
              threads_.emplace_back([this, encoderNo, done = std::move(done)] {
                {
                  std::unique_lock lock(mutex_);
                  released_.wait(lock, [&] { return open_[encoderNo]; });
                }
                done(TDoorlockOutcome{TOutcomeResult::Done, static_cast<uint64_t>(encoderNo), {}});
              });
            }};
  }
  void Release(int encoderNo) {
    std::lock_guard lock(mutex_);
    open_[encoderNo] = true;
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool open_[3] = {false, false, false};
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
  setup.EndWait = std::chrono::milliseconds(500);
  return setup;
}

TEST(FiasLinkTest, OwnLinkStartQuietLinkCheckAndReconnect) {
  FiasController controller;
  HeldEncoders encoders;
  TFiasLink link(ClientSetup(controller.Port(), encoders.Encoders()));
  link.Start();
  ASSERT_TRUE(controller.Accept());
  // No LS from the controller: the service's own, then its description on the controller's.
  const auto own = controller.Next(5000);
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->Id, "LS");
  const auto description = controller.Link(5000);
  ASSERT_EQ(description.size(), 6u);
  EXPECT_EQ(description.front().Id, "LD");
  EXPECT_EQ(description.back().Id, "LA");
  // Quiet: the service checks with LS; LA keeps the link.
  const auto check = controller.Next(5000);
  ASSERT_TRUE(check.has_value());
  EXPECT_EQ(check->Id, "LS");
  controller.Send("LA|");
  EXPECT_NE(link.StatusText().find("FIAS linked to 127.0.0.1"), std::string::npos)
      << link.StatusText();
  // The controller goes away: the service connects again.
  controller.Close();
  ASSERT_TRUE(controller.Accept(5000));
  EXPECT_EQ(controller.Link(5000).size(), 6u);
}

TEST(FiasLinkTest, KeysAnsweredAsTheirEncodersFinish) {
  FiasController controller;
  HeldEncoders encoders;
  TFiasLink link(ClientSetup(controller.Port(), encoders.Encoders()));
  link.Start();
  ASSERT_TRUE(controller.Accept());
  ASSERT_EQ(controller.Link(5000).size(), 6u);
  controller.Send("KR|KC1|RN1203|GD261220|G#1|");
  controller.Send("KR|KC2|RN1204|GD261220|G#2|");
  encoders.Release(2);
  const auto first = controller.NextOf("KA", 5000);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->Field("G#"), "2");
  encoders.Release(1);
  const auto second = controller.NextOf("KA", 5000);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->Field("G#"), "1");
  EXPECT_NE(link.StatusText().find("2 keys answered, 0 failed"), std::string::npos)
      << link.StatusText();
  // A stop ends the link with LE.
  std::thread stop([&] { link.Stop(); });
  const auto end = controller.NextOf("LE", 5000);
  EXPECT_TRUE(end.has_value());
  controller.Send("LE|");
  stop.join();
  EXPECT_EQ(link.StatusText(), "FIAS off");
}

}  // namespace
