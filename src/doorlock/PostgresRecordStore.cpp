/*
 * Keeps the room and card records in PostgreSQL through one libpq connection. Each statement goes
 * through Exec, which gets a live connection from Conn, binds the parameters as text and raises
 * EDatabaseError on failure. Conn opens the connection on first use and resets it when it is lost;
 * both paths run PrepareSession, because session settings do not survive a new connection.
 */
#include "doorlock/PostgresRecordStore.h"

#include <libpq-fe.h>

#include <cctype>
#include <utility>

namespace {

// The message as one line: runs of blanks and line breaks become one blank.
std::string OneLine(const char* message) {
  std::string line;
  // A blank is only remembered here and written before the next visible character, so leading and
  // trailing ones vanish: " a \n b " becomes "a b".
  bool blank = false;
  for (const char* p = message ? message : ""; *p; ++p) {
    // The cast matters because isspace is undefined for negative values, which bytes of UTF-8 text
    // can be where char is signed.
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
  // 0 stands for no time and is stored as NULL; SelectLastCheckInTime turns NULL back into 0.
  if (value == 0) return std::nullopt;
  return StoreDateTimeText(value, true);
}

// Keeps the server's notices off the process's standard error.
void IgnoreNotice(void*, const char*) {}

}  // namespace

// One statement result, cleared on every path.
class TPostgresRecordStore::TResult {
 public:
  explicit TResult(PGresult* result) : Result_(result) {}
  ~TResult() { PQclear(Result_); }
  // The moved-from object is left with null, which PQclear ignores, so a result handed out of Exec
  // is cleared once.
  TResult(TResult&& other) noexcept : Result_(std::exchange(other.Result_, nullptr)) {}
  TResult(const TResult&) = delete;
  TResult& operator=(const TResult&) = delete;

  PGresult* Get() const { return Result_; }

 private:
  PGresult* Result_;
};

TPostgresRecordStore::TPostgresRecordStore(std::string connectionString)
    : ConnectionString_(std::move(connectionString)) {}

TPostgresRecordStore::~TPostgresRecordStore() {
  PQfinish(Conn_);
}

void TPostgresRecordStore::Connect() {
  // Frees an earlier connection before the pointer is overwritten; PQfinish does nothing on null.
  PQfinish(Conn_);
  Conn_ = PQconnectdb(ConnectionString_.c_str());
  if (!Conn_) throw EDatabaseError("out of memory");
  PQsetNoticeProcessor(Conn_, IgnoreNotice, nullptr);
  // After a failed attempt Conn_ stays set with a bad status, so the next call of Conn tries
  // PQreset instead of Connect.
  if (PQstatus(Conn_) != CONNECTION_OK) throw EDatabaseError(OneLine(PQerrorMessage(Conn_)));
  PrepareSession();
}

void TPostgresRecordStore::PrepareSession() {
  if (PQsetClientEncoding(Conn_, "UTF8") != 0) {
    throw EDatabaseError(OneLine(PQerrorMessage(Conn_)));
  }
  // Fixes the form in which the server writes times, which ParseStoreDateTime has to read whatever
  // the server's default is.
  TResult result(PQexec(Conn_, "set DateStyle to ISO"));
  if (PQresultStatus(result.Get()) != PGRES_COMMAND_OK) {
    throw EDatabaseError(OneLine(PQerrorMessage(Conn_)));
  }
}

pg_conn* TPostgresRecordStore::Conn() {
  if (!Conn_) {
    Connect();
    return Conn_;
  }
  // A server that went away since the last statement has closed the socket: read what is
  // waiting (its farewell, then the end of the stream) so the loss shows before the next
  // statement is sent. Never blocks.
  for (int i = 0; i < 3 && PQstatus(Conn_) == CONNECTION_OK; ++i) {
    if (!PQconsumeInput(Conn_)) break;
  }
  if (PQstatus(Conn_) != CONNECTION_OK) {
    // PQreset reconnects with the same parameters inside the same object, so the pointer stays
    // valid.
    PQreset(Conn_);
    if (PQstatus(Conn_) != CONNECTION_OK) throw EDatabaseError(OneLine(PQerrorMessage(Conn_)));
    PrepareSession();
  }
  return Conn_;
}

TPostgresRecordStore::TResult TPostgresRecordStore::Exec(const char* sql, const TParams& params) {
  PGconn* conn = Conn();
  std::vector<const char*> values;
  values.reserve(params.size());
  // The pointers refer to the strings in params, which must outlive the PQexecParams call. An
  // empty optional becomes a null pointer, which libpq sends as NULL.
  for (const auto& param : params) values.push_back(param ? param->c_str() : nullptr);
  // No parameter types are given, so the server infers them from the columns and converts texts
  // such as "true" or "1" itself.
  TResult result(PQexecParams(conn, sql, static_cast<int>(values.size()), nullptr, values.data(),
                              nullptr, nullptr, 0));
  const ExecStatusType status = PQresultStatus(result.Get());
  // An insert or update ends with PGRES_COMMAND_OK, a select with PGRES_TUPLES_OK, even when it
  // finds no rows.
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    const char* primary =
        result.Get() ? PQresultErrorField(result.Get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    // The primary field is the bare message without severity or detail. Without a result, or
    // without that field, the connection's own message is used.
    throw EDatabaseError(OneLine(primary ? primary : PQerrorMessage(conn)));
  }
  return result;
}

TDateTime TPostgresRecordStore::SelectLastCheckInTime(const std::string& roomNo) {
  TResult result = Exec("select LastCheckInTime from T_Room where RoomNo=$1", {roomNo});
  if (PQntuples(result.Get()) == 0 || PQgetisnull(result.Get(), 0, 0)) return 0;
  const char* text = PQgetvalue(result.Get(), 0, 0);
  if (auto value = ParseStoreDateTime(text)) return *value;
  // Unreadable text raises instead of giving 0, so TDoorlockRecordManager logs the offending
  // value.
  throw EDatabaseError(std::string("'") + text + "' is not a valid date and time");
}

int64_t TPostgresRecordStore::UpdateLastCheckInTime(const std::string& roomNo,
                                                    TDateTime lastCheckInTime) {
  TResult result = Exec("update T_Room set LastCheckInTime=$1 where RoomNo=$2",
                        {TimeParam(lastCheckInTime), roomNo});
  // PQcmdTuples gives the row count as text, such as "1"; "0" makes TDoorlockRecordManager insert
  // the room.
  return std::stoll(PQcmdTuples(result.Get()));
}

void TPostgresRecordStore::InsertRoom(const std::string& roomNo, TDateTime lastCheckInTime) {
  Exec("insert into T_Room(RoomNo, LastCheckInTime) Values($1, $2)",
       {roomNo, TimeParam(lastCheckInTime)});
}

void TPostgresRecordStore::InsertIssueCardRecord(const TIssueCardRecord& record) {
  // The values must stay in the order of the column list, since $1 to $10 are bound by position.
  Exec(
      "insert into T_IssueCardRecord(RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, "
      "CheckInTime, CheckOutTime, IsCopy, GuestName, OpratingTime)"
      " Values($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
      {record.RegisterId, record.CardNo, record.RoomNo, std::to_string(record.CardType),
       TimeParam(record.LastCheckInTime), TimeParam(record.CheckInTime),
       TimeParam(record.CheckOutTime), std::string(record.IsCopy ? "true" : "false"),
       record.GuestName, TimeParam(record.OpratingTime)});
}
