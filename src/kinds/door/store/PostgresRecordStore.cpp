#include "kinds/door/store/PostgresRecordStore.h"

#include <libpq-fe.h>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// The message as one line: runs of blanks and line breaks become one blank.
std::string OneLine(const char* message) {
  std::string line;
  bool blank = false;
  for (const char* p = message ? message : ""; *p; ++p) {
    if (std::isspace(static_cast<unsigned char>(*p))) {
      blank = true;
      continue;
    }
    if (blank && !line.empty()) line += ' ';
    blank = false;
    line += *p;
  }
  return line.empty() ? "database error" : line;
}

std::optional<std::string> TimeParam(TDateTime value) {
  if (value == 0) return std::nullopt;
  return StoreDateTimeText(value, true);
}

// Keeps the server's notices off the process's standard error.
void IgnoreNotice(void*, const char*) {}

// Error classes of a row the server refuses for itself (SQLSTATE's first two characters):
// data exceptions (a value the column does not take), integrity constraints (a key it has),
// and errors raised by the database's own procedures (a trigger's refusal). Any other error
// (connection, resources, time-out, missing table or right, server shut down) may pass later.
bool RefusesTheRow(const char* sqlState) {
  if (!sqlState || std::strlen(sqlState) < 2) return false;
  const std::string cls(sqlState, 2);
  return cls == "22" || cls == "23" || cls == "P0";
}

// Waits until the socket has something to read or the deadline passes; false at the deadline.
bool WaitReadable(int socket, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const int ms = static_cast<int>(std::min<int64_t>(left.count(), 60000));
#ifdef _WIN32
    WSAPOLLFD fd{static_cast<SOCKET>(socket), POLLIN, 0};
    const int n = WSAPoll(&fd, 1, ms);
#else
    pollfd fd{socket, POLLIN, 0};
    const int n = poll(&fd, 1, ms);
#endif
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;  // let libpq read and report the error
  }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> PostgresConnectionParameters(
    const std::string& connectionString, const TPostgresTimeLimits& limits) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(connectionString.c_str(), &error);
  if (!options) {
    const std::string text = OneLine(error ? error : "invalid connection string");
    PQfreemem(error);
    throw EDatabaseError(text);
  }
  std::vector<std::pair<std::string, std::string>> parameters;
  for (PQconninfoOption* o = options; o->keyword; ++o) {
    if (o->val) parameters.emplace_back(o->keyword, o->val);
  }
  PQconninfoFree(options);

  auto find = [&](const std::string& keyword) {
    return std::find_if(parameters.begin(), parameters.end(),
                        [&](const auto& p) { return p.first == keyword; });
  };
  // Only keywords that this libpq knows: an unknown one would fail every connection.
  std::vector<std::string> known;
  if (PQconninfoOption* defaults = PQconndefaults()) {
    for (PQconninfoOption* o = defaults; o->keyword; ++o) known.emplace_back(o->keyword);
    PQconninfoFree(defaults);
  }
  auto addUnlessSet = [&](const std::string& keyword, const std::string& value) {
    if (find(keyword) == parameters.end() &&
        std::find(known.begin(), known.end(), keyword) != known.end())
      parameters.emplace_back(keyword, value);
  };
  addUnlessSet("connect_timeout", std::to_string(std::max(limits.ConnectSeconds, 2)));
  addUnlessSet("tcp_user_timeout", std::to_string(limits.StatementMilliseconds));
  addUnlessSet("keepalives", "1");
  const int probeSeconds = std::max(1, limits.StatementMilliseconds / 1000);
  addUnlessSet("keepalives_idle", std::to_string(probeSeconds));
  addUnlessSet("keepalives_interval", std::to_string(probeSeconds));
  addUnlessSet("keepalives_count", "2");
  const std::string statementTimeout =
      "-c statement_timeout=" + std::to_string(limits.StatementMilliseconds);
  if (auto serverOptions = find("options"); serverOptions == parameters.end()) {
    parameters.emplace_back("options", statementTimeout);
  } else if (serverOptions->second.find("statement_timeout") == std::string::npos) {
    serverOptions->second += " " + statementTimeout;
  }
  return parameters;
}

// One statement result, cleared on every path.
class TPostgresRecordStore::TResult {
 public:
  explicit TResult(PGresult* result) : Result_(result) {}
  ~TResult() { PQclear(Result_); }
  TResult(TResult&& other) noexcept : Result_(std::exchange(other.Result_, nullptr)) {}
  TResult& operator=(TResult&& other) noexcept {
    if (this != &other) {
      PQclear(Result_);
      Result_ = std::exchange(other.Result_, nullptr);
    }
    return *this;
  }
  TResult(const TResult&) = delete;
  TResult& operator=(const TResult&) = delete;

  PGresult* Get() const { return Result_; }

 private:
  PGresult* Result_;
};

TPostgresRecordStore::TPostgresRecordStore(std::string connectionString, TPostgresTimeLimits limits)
    : ConnectionString_(std::move(connectionString)), Limits_(limits) {}

TPostgresRecordStore::~TPostgresRecordStore() {
  PQfinish(Conn_);
}

void TPostgresRecordStore::Connect() {
  RetryAt_ = {};
  Open();
}

void TPostgresRecordStore::Drop() {
  PQfinish(Conn_);
  Conn_ = nullptr;
}

void TPostgresRecordStore::Open() {
  Drop();
  const auto parameters = PostgresConnectionParameters(ConnectionString_, Limits_);
  std::vector<const char*> keywords;
  std::vector<const char*> values;
  for (const auto& [keyword, value] : parameters) {
    keywords.push_back(keyword.c_str());
    values.push_back(value.c_str());
  }
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  const auto started = std::chrono::steady_clock::now();
  Conn_ = PQconnectdbParams(keywords.data(), values.data(), 0);
  if (!Conn_) throw EDatabaseError("out of memory");
  PQsetNoticeProcessor(Conn_, IgnoreNotice, nullptr);
  try {
    if (PQstatus(Conn_) != CONNECTION_OK) throw EDatabaseError(OneLine(PQerrorMessage(Conn_)));
    PrepareSession();
    AddEncoderColumn();
  } catch (const EDatabaseError& e) {
    Drop();
    // A server that did not answer in time is not asked again by every operation.
    const auto now = std::chrono::steady_clock::now();
    if (now - started >= std::chrono::seconds(1)) {
      RetryAt_ = now + std::chrono::seconds(Limits_.RetryAfterSeconds);
      RetryError_ = e.what();
    }
    throw;
  }
}

void TPostgresRecordStore::PrepareSession() {
  // Both in one statement under the answer limit: no blocking call on a server that went
  // silent right after the connection was made.
  Exec("set client_encoding to 'UTF8'; set DateStyle to ISO", {});
}

void TPostgresRecordStore::AddEncoderColumn() {
  TResult found = Exec(
      "select to_regclass('t_issuecardrecord') is not null, exists(select 1 from pg_attribute "
      "where attrelid = to_regclass('t_issuecardrecord') and attname = 'encoderno' "
      "and not attisdropped)",
      {});
  const bool table = std::strcmp(PQgetvalue(found.Get(), 0, 0), "t") == 0;
  const bool column = std::strcmp(PQgetvalue(found.Get(), 0, 1), "t") == 0;
  EncoderColumn_ = column || !table;
  if (EncoderColumn_) return;
  try {
    Exec(EncoderColumnSql, {});
    EncoderColumn_ = true;
    Note(EncoderColumnAddedNote);
  } catch (const EDatabaseError& e) {
    // The connection is gone: the open fails. Else the table stays as it is.
    if (!Conn_) throw;
    if (!EncoderColumnFailureNoted_) {
      EncoderColumnFailureNoted_ = true;
      Note(std::string("记录库未能升级 (") + e.what() +
           "): T_IssueCardRecord 没有列 EncoderNo, 发卡记录暂不记编码器号; "
           "请管理员以表的所有者执行: " +
           EncoderColumnSql);
    }
  }
}

pg_conn* TPostgresRecordStore::Conn() {
  if (!Conn_) {
    if (std::chrono::steady_clock::now() < RetryAt_) throw EDatabaseError(RetryError_);
    Open();
    return Conn_;
  }
  // A server that went away since the last statement has closed the socket: read what is
  // waiting (its farewell, then the end of the stream) so the loss shows before the next
  // statement is sent. Never blocks.
  for (int i = 0; i < 3 && PQstatus(Conn_) == CONNECTION_OK; ++i) {
    if (!PQconsumeInput(Conn_)) break;
  }
  if (PQstatus(Conn_) != CONNECTION_OK) Open();
  return Conn_;
}

TPostgresRecordStore::TResult TPostgresRecordStore::Exec(const char* sql, const TParams& params) {
  PGconn* conn = Conn();
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const auto& param : params) values.push_back(param ? param->c_str() : nullptr);
  // Without parameters the simple protocol, which takes several statements.
  const int sent = params.empty() ? PQsendQuery(conn, sql)
                                  : PQsendQueryParams(conn, sql, static_cast<int>(values.size()),
                                                      nullptr, values.data(), nullptr, nullptr, 0);
  if (!sent) {
    const std::string message = OneLine(PQerrorMessage(conn));
    Drop();
    throw EDatabaseError(message);
  }
  // The results as they come, the last one kept, within the answer limit.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(Limits_.AnswerMilliseconds);
  TResult result(nullptr);
  for (;;) {
    while (PQisBusy(conn)) {
      if (!WaitReadable(PQsocket(conn), deadline)) {
        Drop();
        throw EDatabaseError("no answer from the database server within " +
                             std::to_string(Limits_.AnswerMilliseconds) + " ms");
      }
      if (!PQconsumeInput(conn)) {
        const std::string message = OneLine(PQerrorMessage(conn));
        Drop();
        throw EDatabaseError(message);
      }
    }
    PGresult* next = PQgetResult(conn);
    if (!next) break;
    result = TResult(next);
  }
  const ExecStatusType status = PQresultStatus(result.Get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    const char* primary =
        result.Get() ? PQresultErrorField(result.Get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const std::string message = OneLine(primary ? primary : PQerrorMessage(conn));
    if (result.Get() && RefusesTheRow(PQresultErrorField(result.Get(), PG_DIAG_SQLSTATE)))
      throw ERecordRejected(message);
    throw EDatabaseError(message);
  }
  return result;
}

TDateTime TPostgresRecordStore::SelectLastCheckInTime(const std::string& roomNo) {
  TResult result = Exec("select LastCheckInTime from T_Room where RoomNo=$1", {roomNo});
  if (PQntuples(result.Get()) == 0 || PQgetisnull(result.Get(), 0, 0)) return 0;
  const char* text = PQgetvalue(result.Get(), 0, 0);
  if (auto value = ParseStoreDateTime(text)) return *value;
  throw ERecordRejected(std::string("'") + text + "' is not a valid date and time");
}

int64_t TPostgresRecordStore::UpdateLastCheckInTime(const std::string& roomNo,
                                                    TDateTime lastCheckInTime) {
  // greatest() passes over a NULL on either side; every row with the key counts as changed.
  TResult result = Exec(
      "update T_Room set LastCheckInTime=greatest(LastCheckInTime, $1::timestamp) "
      "where RoomNo=$2",
      {TimeParam(lastCheckInTime), roomNo});
  return std::stoll(PQcmdTuples(result.Get()));
}

void TPostgresRecordStore::InsertRoom(const std::string& roomNo, TDateTime lastCheckInTime) {
  Exec("insert into T_Room(RoomNo, LastCheckInTime) Values($1, $2)",
       {roomNo, TimeParam(lastCheckInTime)});
}

void TPostgresRecordStore::InsertIssueCardRecord(const TIssueCardRecord& record) {
  TParams params = {record.RegisterId,
                    record.CardNo,
                    record.RoomNo,
                    std::to_string(record.CardType),
                    TimeParam(record.LastCheckInTime),
                    TimeParam(record.CheckInTime),
                    TimeParam(record.CheckOutTime),
                    std::string(record.IsCopy ? "true" : "false"),
                    record.GuestName,
                    TimeParam(record.OpratingTime)};
  // The connection, and with it whether the table has the column, comes first.
  Conn();
  if (!EncoderColumn_) {
    Exec(
        "insert into T_IssueCardRecord(RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, "
        "CheckInTime, CheckOutTime, IsCopy, GuestName, OpratingTime)"
        " Values($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
        params);
    return;
  }
  params.push_back(std::to_string(record.EncoderNo));
  Exec(
      "insert into T_IssueCardRecord(RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, "
      "CheckInTime, CheckOutTime, IsCopy, GuestName, OpratingTime, EncoderNo)"
      " Values($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
      params);
}
