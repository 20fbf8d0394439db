/*
 * Gives the record store tests a throwaway database on SQLite or PostgreSQL behind the
 * TStoreEngine interface. MakeEngine picks the engine, whose constructor lays out the tables from
 * SchemaText, so the store is ready once the object exists. Back ends made here open the store by
 * its path or connection string, while Exec and Rows work on the same tables directly. The
 * PostgreSQL engine keeps a session of its own for that and a private schema, which its destructor
 * drops.
 */
#include "RecordStoreTestSupport.h"

#include "SqliteRows.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "kinds/door/store/PostgresRecordStore.h"
#include "kinds/door/store/SqliteRecordStore.h"
#include "kinds/door/store/SqliteSchema.h"

namespace storetest {

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

class TSqliteEngine : public TStoreEngine {
 public:
  TSqliteEngine() { CreateSqliteDatabase(File_, SchemaText("sqlite.sql")); }

  std::unique_ptr<TRecordBackend> Backend() override {
    return std::make_unique<TSqliteRecordStore>(File_);
  }
  std::unique_ptr<TRecordBackend> DeskBackend() override { return nullptr; }
  std::string Conninfo() const override { return {}; }
  std::unique_ptr<TRecordBackend> UnreachableBackend() override {
    // SQLite creates a missing file but not a missing directory, so opening this path fails.
    return std::make_unique<TSqliteRecordStore>(Dir_.dir() + "missing/Client.db");
  }
  void Exec(const std::string& sql) override { testsupport::SqliteExec(File_, sql); }
  std::vector<TRow> Rows(const std::string& sql) override {
    return testsupport::SqliteRows(File_, sql);
  }
  void DropStore() override { std::filesystem::remove(File_); }
  void RestoreStore() override {
    // Built beside the live file and then renamed over it, so the path never shows a half-made
    // database.
    const std::string copy = Dir_.dir() + "Restored.db";
    CreateSqliteDatabase(copy, SchemaText("sqlite.sql"));
    std::filesystem::rename(copy, File_);
  }
  std::string RefuseNewRoomsSql() const override {
    return "create trigger RefuseNewRooms before insert on T_Room "
           "begin select raise(abort, 'no new rooms'); end";
  }
  bool KeepsMilliseconds() const override { return false; }
  std::string TrueText() const override { return "1"; }

 private:
  TempDir Dir_;
  // Must stay declared after Dir_, which its initialiser reads: members are built in declaration
  // order.
  std::string File_ = Dir_.dir() + "Client.db";
};

// libpq keyword/value text of a parsed connection string, with `extraOptions` added to its
// server options.
std::string WithOptions(const std::string& conninfo, const std::string& extraOptions) {
  char* error = nullptr;
  // PQconninfoParse takes URIs as well as keyword text and sets only what the string gives, so a
  // null val below is a keyword left out.
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  if (!options) {
    const std::string text = error ? error : "bad connection string";
    PQfreemem(error);
    throw std::runtime_error(text);
  }
  std::string result;
  std::string serverOptions = extraOptions;
  for (PQconninfoOption* o = options; o->keyword; ++o) {
    if (!o->val) continue;
    // Held back and written once at the end, with the added options last: -c work_mem=8MB given
    // and -c search_path=s added end up as options='-c work_mem=8MB -c search_path=s'.
    if (std::string(o->keyword) == "options") {
      serverOptions = std::string(o->val) + " " + extraOptions;
      continue;
    }
    std::string value;
    for (const char* p = o->val; *p; ++p) {
      // Inside single quotes libpq wants a backslash before a quote or a backslash, so the value
      // a'b is written as 'a\'b'.
      if (*p == '\'' || *p == '\\') value += '\\';
      value += *p;
    }
    result += std::string(o->keyword) + "='" + value + "' ";
  }
  PQconninfoFree(options);
  return result + "options='" + serverOptions + "'";
}

class TPostgresEngine : public TStoreEngine {
 public:
  explicit TPostgresEngine(const std::string& conninfo) {
    static int serial = 0;
    // The process id keeps test programs running at once apart, the serial the engines within one:
    // the second engine of process 4242 gets doorlock_test_4242_2.
    Schema_ = "doorlock_test_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
    Conn_ = PQconnectdb(conninfo.c_str());
    if (PQstatus(Conn_) != CONNECTION_OK) {
      const std::string text = PQerrorMessage(Conn_);
      PQfinish(Conn_);
      throw std::runtime_error("DOORLOCK_TEST_PG: " + text);
    }
    // The search path must be set before the schema file runs, so that table names without a
    // schema land in the new one. DateStyle fixes how Rows shows dates, whatever the server's
    // default.
    Exec("set client_min_messages to warning; set DateStyle to ISO; create schema " + Schema_ +
         "; set search_path to " + Schema_);
    Exec(SchemaText("postgresql.sql"));
    StoreConninfo_ = WithOptions(conninfo, "-c search_path=" + Schema_);
  }
  ~TPostgresEngine() override {
    std::string sql = "drop schema " + Schema_ + " cascade";
    // A role can't be dropped while it still has rights granted to it, so those go first. It
    // exists only once DeskBackend has made it.
    if (Desk_) sql += "; drop owned by " + Schema_ + "_desk; drop role " + Schema_ + "_desk";
    PGresult* result = PQexec(Conn_, sql.c_str());
    PQclear(result);
    PQfinish(Conn_);
  }

  std::unique_ptr<TRecordBackend> Backend() override {
    return std::make_unique<TPostgresRecordStore>(StoreConninfo_);
  }
  // The rights the README gives the desks' role.
  std::unique_ptr<TRecordBackend> DeskBackend() override {
    const std::string role = Schema_ + "_desk";
    if (!Desk_) {
      Exec("create role " + role + " login; grant usage on schema " + Schema_ + " to " + role +
           "; grant select, insert, update on T_Room to " + role +
           "; grant insert on T_IssueCardRecord to " + role);
      Desk_ = true;
    }
    // A keyword given twice counts with its last value.
    return std::make_unique<TPostgresRecordStore>(StoreConninfo_ + " user=" + role);
  }
  std::string Conninfo() const override { return StoreConninfo_; }
  std::unique_ptr<TRecordBackend> UnreachableBackend() override {
    return std::make_unique<TPostgresRecordStore>(
        "host=127.0.0.1 port=" + std::to_string(testsupport::FreePort()) +
        " dbname=doorlock user=postgres connect_timeout=5");
  }
  // PQexec takes several statements in one text and gives the result of the last, or of the one
  // that failed. A query is accepted too, its rows thrown away.
  void Exec(const std::string& sql) override {
    PGresult* result = PQexec(Conn_, sql.c_str());
    const bool ok =
        PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
    PQclear(result);
    if (!ok) throw std::runtime_error(PQerrorMessage(Conn_) + (" in: " + sql));
  }
  std::vector<TRow> Rows(const std::string& sql) override {
    PGresult* result = PQexec(Conn_, sql.c_str());
    // Only a statement that returns rows passes: a plain insert would run and still throw here.
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
      PQclear(result);
      throw std::runtime_error(PQerrorMessage(Conn_) + (" in: " + sql));
    }
    std::vector<TRow> rows;
    for (int r = 0; r < PQntuples(result); ++r) {
      TRow row;
      for (int c = 0; c < PQnfields(result); ++c) {
        // PQgetvalue gives an empty string for NULL, so this test is what keeps the two apart.
        if (PQgetisnull(result, r, c)) {
          row.push_back(std::nullopt);
        } else {
          row.push_back(PQgetvalue(result, r, c));
        }
      }
      rows.push_back(row);
    }
    PQclear(result);
    return rows;
  }
  void DropStore() override { Exec("drop table T_Room; drop table T_IssueCardRecord"); }
  void RestoreStore() override {
    // The tables may be in place or already gone through DropStore; if exists covers both.
    Exec("drop table if exists T_Room; drop table if exists T_IssueCardRecord");
    Exec(SchemaText("postgresql.sql"));
  }
  std::string RefuseNewRoomsSql() const override {
    return "create function RefuseNewRooms() returns trigger language plpgsql as "
           "$$ begin raise exception 'no new rooms'; end $$; "
           "create trigger RefuseNewRooms before insert on T_Room "
           "for each row execute function RefuseNewRooms()";
  }
  bool KeepsMilliseconds() const override { return true; }
  std::string TrueText() const override { return "t"; }

 private:
  PGconn* Conn_ = nullptr;
  std::string Schema_;
  std::string StoreConninfo_;
  bool Desk_ = false;
};

}  // namespace

std::unique_ptr<TStoreEngine> MakeEngine(const std::string& name) {
  if (name == "SQLite") return std::make_unique<TSqliteEngine>();
  const char* conninfo = std::getenv("DOORLOCK_TEST_PG");
  if (!conninfo || !*conninfo) return nullptr;
  return std::make_unique<TPostgresEngine>(conninfo);
}

std::string SchemaText(const std::string& fileName) {
  const std::string text = ReadFile(std::string(DOORLOCK_SOURCE_DIR) + "/db/" + fileName);
  // An empty text counts as a missing file, so the error names the file instead of surfacing later
  // as an absent table.
  if (text.empty()) throw std::runtime_error("missing schema file db/" + fileName);
  return text;
}

TDateTime At(int year, int month, int day, int hour, int minute, int second, int msec) {
  return EncodeDateTime({year, month, day, hour, minute, second, msec});
}

std::string Text(TDateTime value) {
  return StoreDateTimeText(value, true);
}

}  // namespace storetest
