// How long the PostgreSQL store waits: the limits it adds to the connection string, and a
// server that never answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "RecordStoreTestSupport.h"
#include "SilentServer.h"
#include "kinds/door/store/DoorlockRecordManagerUnit.h"
#include "kinds/door/store/PostgresRecordStore.h"

namespace {

using namespace storetest;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsSupersetOf;
using testing::Pair;
using testing::SizeIs;

using TParameters = std::vector<std::pair<std::string, std::string>>;

// The program's limits where the connection text has none; what the text sets stays.
TEST(PostgresTimeLimitsTest, TheConnectionTextKeepsWhatItSetsAndGetsTheRest) {
  TPostgresTimeLimits limits;
  limits.ConnectSeconds = 4;
  limits.StatementMilliseconds = 3000;
  struct Case {
    const char* text;
    TParameters expected;  // among the parameters
    const char* absent;    // a keyword that must not be there twice, or ""
  };
  const Case cases[] = {
      {"host=db dbname=doorlock",
       {{"host", "db"},
        {"dbname", "doorlock"},
        {"connect_timeout", "4"},
        {"tcp_user_timeout", "3000"},
        {"keepalives", "1"},
        {"keepalives_idle", "3"},
        {"keepalives_interval", "3"},
        {"keepalives_count", "2"},
        {"options", "-c statement_timeout=3000"}},
       ""},
      {"host=db connect_timeout=30 tcp_user_timeout=0 keepalives=0",
       {{"connect_timeout", "30"}, {"tcp_user_timeout", "0"}, {"keepalives", "0"}},
       "connect_timeout"},
      {"postgresql://frontdesk@db:5433/doorlock?connect_timeout=9",
       {{"host", "db"}, {"port", "5433"}, {"user", "frontdesk"}, {"connect_timeout", "9"}},
       "connect_timeout"},
      {"host=db options='-c search_path=hotel'",
       {{"options", "-c search_path=hotel -c statement_timeout=3000"}},
       "options"},
      {"host=db options='-c statement_timeout=60000'",
       {{"options", "-c statement_timeout=60000"}},
       "options"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TParameters parameters = PostgresConnectionParameters(c.text, limits);
    EXPECT_THAT(parameters, IsSupersetOf(c.expected));
    if (*c.absent) {
      int count = 0;
      for (const auto& p : parameters) count += p.first == c.absent;
      EXPECT_EQ(count, 1);
    }
  }
  // libpq waits at least 2 s for a connection whatever it is told.
  limits.ConnectSeconds = 1;
  EXPECT_THAT(PostgresConnectionParameters("host=db", limits),
              Contains(Pair("connect_timeout", "2")));
  EXPECT_THROW(PostgresConnectionParameters("host='db", limits), EDatabaseError);
}

// A server that takes the connection and never answers: the connection fails after its
// limit, and the operations after it fail at once with the same error instead of waiting
// again; each failure is logged, and the store's failure is told once.
TEST(PostgresTimeLimitsTest, AServerThatNeverAnswersFailsTheStoreInsteadOfHoldingIt) {
  TLogCapture log;
  testsupport::SilentServer server;
  TPostgresTimeLimits limits;
  limits.ConnectSeconds = 2;
  limits.RetryAfterSeconds = 3600;
  std::vector<std::string> notices;
  TDoorlockRecordManager store(
      std::make_unique<TPostgresRecordStore>(
          "host=127.0.0.1 port=" + std::to_string(server.Port()) + " dbname=doorlock", limits),
      "", [&](const std::string& line) { notices.push_back(line); }, log.File());

  EXPECT_FALSE(store.Connect());
  const auto lines = log.Take();
  ASSERT_THAT(lines, SizeIs(1));
  EXPECT_THAT(lines[0], HasSubstr("timeout"));

  EXPECT_EQ(store.FindLastCheckInTime("101"), std::nullopt);
  store.UpdateLastCheckInTime("101", At(2024, 5, 1, 13, 50, 0));
  EXPECT_THAT(log.Take(), ElementsAre(lines[0], lines[0]));
  EXPECT_EQ(store.PendingWrites(), 1u);
  EXPECT_THAT(notices, SizeIs(1));
}

}  // namespace
