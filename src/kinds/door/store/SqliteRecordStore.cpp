#include "kinds/door/store/SqliteRecordStore.h"

#include <sqlite3.h>

#include <optional>
#include <string_view>
#include <utility>

namespace {

// How long a statement waits for another process's lock on the file.
constexpr int BusyTimeoutMs = 5000;

// One prepared statement with named parameters (":Name"); finalised on every path.
class TStatement {
 public:
  TStatement(sqlite3* db, const char* sql) : Db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &Stmt_, nullptr) != SQLITE_OK) Fail();
  }
  ~TStatement() { sqlite3_finalize(Stmt_); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  void BindText(const char* name, const std::string& value) {
    Check(sqlite3_bind_text(Stmt_, Index(name), value.data(), static_cast<int>(value.size()),
                            SQLITE_TRANSIENT));
  }
  void BindInt(const char* name, int value) { Check(sqlite3_bind_int(Stmt_, Index(name), value)); }
  // 0 (no time) as NULL.
  void BindDateTime(const char* name, TDateTime value) {
    if (value == 0) {
      Check(sqlite3_bind_null(Stmt_, Index(name)));
    } else {
      BindText(name, StoreDateTimeText(value, false));
    }
  }

  // True for a row, false when done.
  bool Step() {
    const int rc = sqlite3_step(Stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail();
    return false;
  }

  sqlite3_stmt* Handle() const { return Stmt_; }

 private:
  int Index(const char* name) {
    const int index = sqlite3_bind_parameter_index(Stmt_, name);
    if (index == 0) throw EDatabaseError(std::string("no parameter ") + name);
    return index;
  }
  void Check(int rc) {
    if (rc != SQLITE_OK) Fail();
  }
  [[noreturn]] void Fail() {
    // A row the file's rules refuse (a key it has, a trigger's abort, a value too big) would
    // be refused again; anything else (busy, locked, I/O, full, missing table) may pass later.
    switch (sqlite3_errcode(Db_) & 0xff) {
      case SQLITE_CONSTRAINT:
      case SQLITE_MISMATCH:
      case SQLITE_TOOBIG:
        throw ERecordRejected(sqlite3_errmsg(Db_));
      default:
        throw EDatabaseError(sqlite3_errmsg(Db_));
    }
  }

  sqlite3* Db_;
  sqlite3_stmt* Stmt_ = nullptr;
};

// A column value as a date-time: NULL or blank text is 0; any other text must be a date-time
// (a value that is none is the row's fault, not the store's).
TDateTime ColumnDateTime(sqlite3_stmt* stmt, int column) {
  if (sqlite3_column_type(stmt, column) == SQLITE_NULL) return 0;
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  const std::string text(bytes ? bytes : "",
                         static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return 0;
  if (auto value = ParseStoreDateTime(text)) return *value;
  throw ERecordRejected("'" + text + "' is not a valid date and time");
}

// store_time(text): the moment a stored time names, read as the program reads it (every form
// GetLastCheckInTime accepts, '2024-5-3 9:05' too, which julianday can't read), as a number
// that orders as time does; NULL for what is no time.
void StoreTimeFunction(sqlite3_context* context, int, sqlite3_value** values) {
  if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
  const std::optional<TDateTime> value = ParseStoreDateTime(
      std::string_view(bytes ? bytes : "", static_cast<size_t>(sqlite3_value_bytes(values[0]))));
  if (value)
    sqlite3_result_double(context, *value);
  else
    sqlite3_result_null(context);
}

}  // namespace

TSqliteRecordStore::TSqliteRecordStore(std::string databaseFile)
    : DatabaseFile_(std::move(databaseFile)) {}

TSqliteRecordStore::~TSqliteRecordStore() {
  Close();
}

void TSqliteRecordStore::Close() {
  sqlite3_close(Db_);
  Db_ = nullptr;
}

void TSqliteRecordStore::Connect() {
  Close();
  sqlite3* db = nullptr;
  // Read-write only: the store is made by the build, never here.
  const int rc = sqlite3_open_v2(DatabaseFile_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw EDatabaseError(message + ": " + DatabaseFile_);
  }
  sqlite3_busy_timeout(db, BusyTimeoutMs);
  sqlite3_create_function(db, "store_time", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                          StoreTimeFunction, nullptr, nullptr);
  // Opening is lazy about the content: read the schema once so a file that is no database
  // fails here.
  if (sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) !=
      SQLITE_OK) {
    const std::string message = sqlite3_errmsg(db);
    sqlite3_close(db);
    throw EDatabaseError(message + ": " + DatabaseFile_);
  }
  try {
    AddEncoderColumn(db);
  } catch (const EDatabaseError&) {
    sqlite3_close(db);
    throw;
  }
  Db_ = db;
}

void TSqliteRecordStore::AddEncoderColumn(sqlite3* db) {
  bool table = false;
  bool column = false;
  {
    TStatement query(db, "select name from pragma_table_info('T_IssueCardRecord')");
    while (query.Step()) {
      table = true;
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(query.Handle(), 0));
      if (name && sqlite3_stricmp(name, "EncoderNo") == 0) column = true;
    }
  }
  EncoderColumn_ = column || !table;
  if (EncoderColumn_) return;
  char* message = nullptr;
  if (sqlite3_exec(db,
                   "alter table T_IssueCardRecord add column EncoderNo INTEGER NOT NULL DEFAULT 1",
                   nullptr, nullptr, &message) == SQLITE_OK) {
    EncoderColumn_ = true;
    Note(EncoderColumnAddedNote);
  } else if (!EncoderColumnFailureNoted_) {
    EncoderColumnFailureNoted_ = true;
    Note(std::string("记录库未能升级 (") + (message ? message : sqlite3_errmsg(db)) +
         "): " + DatabaseFile_ + " 的 T_IssueCardRecord 没有列 EncoderNo, 发卡记录暂不记编码器号");
  }
  sqlite3_free(message);
}

bool TSqliteRecordStore::FileHasMoved() const {
  int moved = 0;
  if (sqlite3_file_control(Db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) return false;
  return moved != 0;
}

sqlite3* TSqliteRecordStore::Db() {
  // A file deleted, renamed or replaced by another (a restored copy) while open: the open
  // connection still points at the old one and can't write to it, so open what the path
  // names now.
  if (Db_ && FileHasMoved()) Close();
  if (!Db_) Connect();
  return Db_;
}

TDateTime TSqliteRecordStore::SelectLastCheckInTime(const std::string& roomNo) {
  TStatement query(Db(), "select LastCheckInTime from T_Room where RoomNo=:RoomNo");
  query.BindText(":RoomNo", roomNo);
  if (!query.Step()) return 0;
  return ColumnDateTime(query.Handle(), 0);
}

int64_t TSqliteRecordStore::UpdateLastCheckInTime(const std::string& roomNo,
                                                  TDateTime lastCheckInTime) {
  sqlite3* db = Db();
  // In one statement, so that another process's update can't come between the comparison and
  // the write; every row with the key counts as changed, so that a room without a row is told
  // from one that keeps its later time. store_time reads each form the file may hold a time in
  // as the program's reader does.
  TStatement query(db,
                   "update T_Room set LastCheckInTime=case when :LastCheckInTime is null or "
                   "store_time(LastCheckInTime) >= store_time(:LastCheckInTime) then "
                   "LastCheckInTime else :LastCheckInTime end where RoomNo=:RoomNo");
  query.BindDateTime(":LastCheckInTime", lastCheckInTime);
  query.BindText(":RoomNo", roomNo);
  query.Step();
  return sqlite3_changes64(db);
}

void TSqliteRecordStore::InsertRoom(const std::string& roomNo, TDateTime lastCheckInTime) {
  TStatement query(Db(),
                   "insert into T_Room(RoomNo, LastCheckInTime) Values(:RoomNo, :LastCheckInTime)");
  query.BindText(":RoomNo", roomNo);
  query.BindDateTime(":LastCheckInTime", lastCheckInTime);
  query.Step();
}

void TSqliteRecordStore::InsertIssueCardRecord(const TIssueCardRecord& record) {
  sqlite3* db = Db();
  TStatement query(db, EncoderColumn_
                           ? "insert into T_IssueCardRecord(RegisterId, CardNo, RoomNo, CardType, "
                             "LastCheckInTime, CheckInTime, CheckOutTime, IsCopy, GuestName, "
                             "OpratingTime, EncoderNo) Values(:RegisterId, :CardNo, :RoomNo, "
                             ":CardType, :LastCheckInTime, :CheckInTime, :CheckOutTime, :IsCopy, "
                             ":GuestName, :OpratingTime, :EncoderNo)"
                           : "insert into T_IssueCardRecord(RegisterId, CardNo, RoomNo, CardType, "
                             "LastCheckInTime, CheckInTime, CheckOutTime, IsCopy, GuestName, "
                             "OpratingTime) Values(:RegisterId, :CardNo, :RoomNo, :CardType, "
                             ":LastCheckInTime, :CheckInTime, :CheckOutTime, :IsCopy, "
                             ":GuestName, :OpratingTime)");
  query.BindText(":RegisterId", record.RegisterId);
  query.BindText(":CardNo", record.CardNo);
  query.BindText(":RoomNo", record.RoomNo);
  query.BindInt(":CardType", record.CardType);
  query.BindDateTime(":LastCheckInTime", record.LastCheckInTime);
  query.BindDateTime(":CheckInTime", record.CheckInTime);
  query.BindDateTime(":CheckOutTime", record.CheckOutTime);
  query.BindInt(":IsCopy", record.IsCopy ? 1 : 0);
  query.BindText(":GuestName", record.GuestName);
  query.BindDateTime(":OpratingTime", record.OpratingTime);
  if (EncoderColumn_) query.BindInt(":EncoderNo", record.EncoderNo);
  query.Step();
}
