// A PostgreSQL server that goes away and comes back while the store is connected: the
// operations during the outage log their errors, the first operation afterwards reconnects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/wait.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "RecordStoreTestSupport.h"
#include "kinds/door/store/DoorlockRecordManagerUnit.h"
#include "kinds/door/store/PostgresRecordStore.h"

namespace {

using namespace storetest;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;
using testing::SizeIs;

// A throwaway server of its own, made by scripts/pg in a temporary directory; removed with
// the object.
class TThrowawayServer {
 public:
  TThrowawayServer() { ConnInfo_ = Run("start"); }
  ~TThrowawayServer() { Run("stop"); }
  TThrowawayServer(const TThrowawayServer&) = delete;
  TThrowawayServer& operator=(const TThrowawayServer&) = delete;

  const std::string& ConnInfo() const { return ConnInfo_; }
  // Stops the server, keeping its data.
  void Pause() { Run("pause"); }
  // Starts it again on the same port.
  void Resume() { Run("resume"); }

 private:
  // Runs scripts/pg and gives its output; raises when it fails.
  std::string Run(const std::string& command) {
    const std::string line = std::string("\"") + DOORLOCK_SOURCE_DIR + "/scripts/pg\" " + command +
                             " \"" + Dir_.path().string() + "\"";
    std::FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + line);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pclose(pipe);
    if (status != 0 && command != "stop") throw std::runtime_error(line + " failed");
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    return output;
  }

  testsupport::TempDir Dir_;
  std::string ConnInfo_;
};

void ApplySchema(const std::string& conninfo) {
  PGconn* conn = PQconnectdb(conninfo.c_str());
  PGresult* result = PQexec(conn, SchemaText("postgresql.sql").c_str());
  const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
  const std::string error = PQerrorMessage(conn);
  PQclear(result);
  PQfinish(conn);
  if (!ok) throw std::runtime_error(error);
}

// The first value of a query on the server, or empty.
std::string FirstValue(const std::string& conninfo, const std::string& sql) {
  PGconn* conn = PQconnectdb(conninfo.c_str());
  PGresult* result = PQexec(conn, sql.c_str());
  std::string value;
  if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0)
    value = PQgetvalue(result, 0, 0);
  PQclear(result);
  PQfinish(conn);
  return value;
}

// A throwaway server of its own with the store's tables, and the two start times the cases
// write; skipped without a PostgreSQL installation to start one from.
class PostgresRecordStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DOORLOCK_TEST_PG")) {
      GTEST_SKIP() << "DOORLOCK_TEST_PG is not set: PostgreSQL tests are switched off";
    }
    server.emplace();
    ApplySchema(server->ConnInfo());
  }

  std::optional<TThrowawayServer> server;
  const TDateTime t1 = At(2024, 5, 1, 13, 50, 0);
  const TDateTime t2 = At(2024, 5, 2, 8, 0, 0);
};

// A server process that stops in the middle of the run without closing its connection (its
// system still acknowledges what is sent): the statement ends at the program's answer limit,
// the write waits, and the next operation reconnects and writes it.
TEST_F(PostgresRecordStoreTest, AServerThatFallsSilentMidRunFailsTheStatementInTime) {
  TLogCapture log;
  TPostgresTimeLimits limits;
  limits.AnswerMilliseconds = 1000;

  TDoorlockRecordManager store(
      std::make_unique<TPostgresRecordStore>(
          server->ConnInfo() + " application_name=doorlock_silent", limits),
      "", [](const std::string&) {}, log.File());
  ASSERT_TRUE(store.Connect());
  ASSERT_TRUE(store.InsertRoom("101", t1));
  EXPECT_THAT(log.Take(), ElementsAre("新建房间101"));

  const pid_t backend = std::stoi(
      FirstValue(server->ConnInfo(),
                 "select pid from pg_stat_activity where application_name = 'doorlock_silent'"));
  ASSERT_EQ(kill(backend, SIGSTOP), 0);
  store.UpdateLastCheckInTime("101", t2);
  kill(backend, SIGCONT);
  EXPECT_THAT(log.Take(), ElementsAre(testing::HasSubstr("no answer")));
  EXPECT_EQ(store.PendingWrites(), 1u);

  EXPECT_EQ(Text(store.GetLastCheckInTime("101")), Text(t2));
  EXPECT_THAT(log.Take(), IsEmpty());
  EXPECT_EQ(store.PendingWrites(), 0u);
}

TEST_F(PostgresRecordStoreTest, SurvivesAServerRestart) {
  TLogCapture log;

  TDoorlockRecordManager store(std::make_unique<TPostgresRecordStore>(server->ConnInfo()), "", {},
                               log.File());
  ASSERT_TRUE(store.Connect());
  ASSERT_TRUE(store.InsertRoom("101", t1));
  EXPECT_THAT(log.Take(), ElementsAre("新建房间101"));

  server->Pause();
  EXPECT_EQ(store.GetLastCheckInTime("101"), 0);
  EXPECT_THAT(log.Take(), SizeIs(1));
  // The update fails while the server is away, so no insert follows; it waits instead.
  store.UpdateLastCheckInTime("101", t2);
  const auto lines = log.Take();
  ASSERT_THAT(lines, SizeIs(1));
  EXPECT_THAT(lines[0], Not(testing::HasSubstr("房间")));
  EXPECT_EQ(store.PendingWrites(), 1u);

  // Back again: the waiting update is written before the lookup.
  server->Resume();
  EXPECT_EQ(Text(store.GetLastCheckInTime("101")), Text(t2));
  EXPECT_THAT(log.Take(), IsEmpty());
  EXPECT_EQ(store.PendingWrites(), 0u);

  // A restart between two operations: the next one notices the closed connection before it
  // runs and reconnects.
  server->Pause();
  server->Resume();
  const TDateTime t3 = IncMinute(t2, 60);
  store.UpdateLastCheckInTime("101", t3);
  EXPECT_THAT(log.Take(), IsEmpty());
  EXPECT_EQ(Text(store.GetLastCheckInTime("101")), Text(t3));
}

}  // namespace
