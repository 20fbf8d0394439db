// Who may connect to the real program, and what silent or half-sent connections can hold.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ProgramFixture.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A listening address or allowed client that is no address ends the start with an error
// naming the key, as a port that is no port does: a listener open to anyone, or on another
// address, must not start in its place.
TEST(ClientAccess, AnAddressSettingThatIsNoAddressEndsTheStart) {
  const struct {
    const char* key;
    const char* value;
    const char* entry;
  } cases[] = {
      {"ListenAddress", "pms.hotel.local", "pms.hotel.local"},
      {"ListenAddress", "10.0.0.256", "10.0.0.256"},
      {"AllowedClients", "192.168.1.20, 10.0.0.0/33, ::1", "10.0.0.0/33"},
      {"AllowedClients", "192.168.1.20,", "\"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    ProgramFixture program;
    program.WriteOptionIni("", std::string(c.key) + "=" + c.value + "\n");
    program.Launch();
    const int status = program.WaitForExit();
    EXPECT_GT(status, 0) << program.Output();
    EXPECT_LT(status, 1000) << "ended by a signal\n" << program.Output();
    EXPECT_THAT(program.Stderr(), HasSubstr(std::string(c.key) + "=" + c.value));
    EXPECT_THAT(program.Stderr(), HasSubstr(c.entry));
    EXPECT_THAT(program.LogText(), HasSubstr(c.key));
    EXPECT_THAT(program.Stdout(), Not(HasSubstr(kStartLine)));
  }
}

// The allow-list of Option.ini: a peer on it is served, one off it is closed unanswered and
// logged; the listening address of Option.ini is the one listened on.
TEST(ClientAccess, OnlyTheAllowedClientsAreServed) {
  ProgramFixture program;
  program.WriteOptionIni("", "ListenAddress=127.0.0.1\nAllowedClients=10.0.0.0/8, 127.0.0.2\n");
  ASSERT_TRUE(program.Start());

  Client allowed(program.Port(), "127.0.0.1", "127.0.0.2");
  allowed.Send(ReadCardRequest());
  EXPECT_EQ(allowed.Read(), Answer(kReadCardOk));

  Client refused(program.Port(), "127.0.0.1", "127.0.0.1");
  refused.Send(ReadCardRequest());
  EXPECT_EQ(refused.Read(), Closed());
  EXPECT_TRUE(
      program.WaitForLogLine("拒绝来自 127.0.0.1 的连接: 不在 AllowedClients 允许的地址之内"));

  EXPECT_FALSE(Client(program.Port(), "127.0.0.2").Connected()) << "listens on 127.0.0.1 alone";
  EXPECT_EQ(program.Stop(), 0) << program.Output();
}

TEST(ClientAccess, AHalfSentRequestEndsAfterRequestIdleSeconds) {
  ProgramFixture program;
  program.WriteOptionIni("", "RequestIdleSeconds=1\n");
  ASSERT_TRUE(program.Start());
  Client client(program.Port());
  const std::string request = ReadCardRequest();
  client.Send(request.substr(0, request.size() / 2));
  EXPECT_EQ(client.Read(), Closed());
  EXPECT_TRUE(program.WaitForLogLine("请求在1秒内没有收完，连接已关闭，不作答复: 127.0.0.1"));
  EXPECT_EQ(program.Stop(), 0) << program.Output();
}

// The test process's descriptor limit for the life of the object: the soft limit set as
// asked (at most the hard one), the original back at the end.
class DescriptorLimit {
 public:
  DescriptorLimit() { getrlimit(RLIMIT_NOFILE, &original_); }
  ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &original_); }
  rlim_t Hard() const { return original_.rlim_max; }
  void SetSoft(rlim_t soft) {
    rlimit limit = original_;
    limit.rlim_cur = std::min(soft, original_.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
  }

 private:
  rlimit original_{};
};

// Started with the soft descriptor limit a service gets by default (1,024) under a higher
// hard one, the program raises it: 2,000 silent connections leave room for the PMS's
// request, which is answered.
TEST(ClientAccess, TwoThousandSilentConnectionsDoNotKeepARequestFromBeingAnswered) {
  constexpr size_t kSilent = 2000;
  DescriptorLimit limit;
  // Both ends of every connection are in this machine: the test's and the program's.
  if (limit.Hard() != RLIM_INFINITY && limit.Hard() < kSilent + 512)
    GTEST_SKIP() << "the hard descriptor limit " << limit.Hard() << " is below " << kSilent + 512;
  ProgramFixture program;
  // No cap per client: the silent connections and the PMS all come from the loopback address.
  program.WriteOptionIni("", "MaxConnectionsPerClient=0\n");
  limit.SetSoft(1024);
  program.Launch();
  limit.SetSoft(limit.Hard());  // the test's own end holds the 2,000 connections
  ASSERT_TRUE(program.WaitForStdout(kStartLine)) << program.Output();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Accepts(program.Port()))
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << program.Output();

  std::vector<std::unique_ptr<Client>> silent;
  for (size_t i = 0; i < kSilent; ++i) {
    silent.push_back(std::make_unique<Client>(program.Port()));
    ASSERT_TRUE(silent.back()->Connected()) << i;
  }
  Client pms(program.Port());
  pms.Send(ReadCardRequest());
  EXPECT_EQ(pms.Read(), Answer(kReadCardOk));
  silent.clear();
  EXPECT_EQ(program.Stop(), 0) << program.Output();
}

}  // namespace
}  // namespace e2e
