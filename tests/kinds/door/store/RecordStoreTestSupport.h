// Shared pieces of the record store tests: the process log captured in a temporary
// directory, and a fresh store of each engine with raw access to its tables.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "SqliteRows.h"
#include "TestSupport.h"
#include "kinds/door/store/RecordBackend.h"
#include "log/LogFileUnit.h"

namespace storetest {

using TLogCapture = testsupport::LogCapture;
using testsupport::TRow;

// A fresh record store of one engine, made from the engine's schema file in db/, for one
// test; removed afterwards.
class TStoreEngine {
 public:
  virtual ~TStoreEngine() = default;
  // A back end over the store.
  virtual std::unique_ptr<TRecordBackend> Backend() = 0;
  // A back end whose login may read and write the rows but not change the tables; null where
  // the engine has no logins.
  virtual std::unique_ptr<TRecordBackend> DeskBackend() = 0;
  // A back end whose database can't be reached.
  virtual std::unique_ptr<TRecordBackend> UnreachableBackend() = 0;
  // The connection string of the store for [Database] Connection; empty for the embedded
  // engine, whose store is a file.
  virtual std::string Conninfo() const = 0;
  // Runs SQL directly on the store.
  virtual void Exec(const std::string& sql) = 0;
  // Every row of a query, values as text (nullopt for NULL).
  virtual std::vector<TRow> Rows(const std::string& sql) = 0;
  // Takes the store away under connected back ends: the file deleted, or the tables dropped.
  virtual void DropStore() = 0;
  // Puts a fresh store in place of the present or dropped one: a new file renamed over the
  // path (as when a copy is restored), or the tables made anew.
  virtual void RestoreStore() = 0;
  // SQL that makes every insert into T_Room fail with a message containing "no new rooms".
  virtual std::string RefuseNewRoomsSql() const = 0;
  // Whether the engine keeps the milliseconds of a date-time.
  virtual bool KeepsMilliseconds() const = 0;
  // How a query reads a true Boolean column.
  virtual std::string TrueText() const = 0;
};

// A back end over another that fails every operation with "store down" while `down` is set,
// and every write while `readOnly` is set: a store that can't be reached, or takes no writes,
// switched off and on at will.
class TSwitchedBackend : public TRecordBackend {
 public:
  TSwitchedBackend(std::unique_ptr<TRecordBackend> inner, const bool& down,
                   const bool& readOnly = Never())
      : Inner_(std::move(inner)), Down_(down), ReadOnly_(readOnly) {}
  void Connect() override {
    Check(false);
    Inner_->Connect();
  }
  TDateTime SelectLastCheckInTime(const std::string& roomNo) override {
    Check(false);
    return Inner_->SelectLastCheckInTime(roomNo);
  }
  int64_t UpdateLastCheckInTime(const std::string& roomNo, TDateTime time) override {
    Check(true);
    return Inner_->UpdateLastCheckInTime(roomNo, time);
  }
  void InsertRoom(const std::string& roomNo, TDateTime time) override {
    Check(true);
    Inner_->InsertRoom(roomNo, time);
  }
  void InsertIssueCardRecord(const TIssueCardRecord& record) override {
    Check(true);
    Inner_->InsertIssueCardRecord(record);
  }

 private:
  static const bool& Never() {
    static const bool never = false;
    return never;
  }
  void Check(bool write) const {
    if (Down_) throw EDatabaseError("store down");
    if (write && ReadOnly_) throw EDatabaseError("attempt to write a readonly database");
  }
  std::unique_ptr<TRecordBackend> Inner_;
  const bool& Down_;
  const bool& ReadOnly_;
};

// The engine named "SQLite" or "PostgreSQL"; empty for PostgreSQL when DOORLOCK_TEST_PG (a
// libpq connection string to a database the tests may create schemas in) is not set.
std::unique_ptr<TStoreEngine> MakeEngine(const std::string& name);

// The text of a schema file in db/.
std::string SchemaText(const std::string& fileName);

// A date-time from its fields, and its text with milliseconds for comparisons.
TDateTime At(int year, int month, int day, int hour, int minute, int second, int msec = 0);
std::string Text(TDateTime value);

}  // namespace storetest
