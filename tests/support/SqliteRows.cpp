/*
 * Opens a new connection for each call and closes it on return or throw, so calls share no state.
 * Both entry points go through Open, which turns a failed open into an exception.
 */
#include "SqliteRows.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace testsupport {

namespace {

using TDatabase = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

TDatabase Open(const std::string& file, int flags) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  // Owned before rc is checked, because SQLite usually hands back a connection even when the open
  // fails, and that one must be closed too.
  TDatabase handle(db, &sqlite3_close);
  if (rc != SQLITE_OK) throw std::runtime_error("cannot open " + file + ": " + sqlite3_errstr(rc));
  sqlite3_busy_timeout(db, 5000);
  return handle;
}

}  // namespace

std::vector<TRow> SqliteRows(const std::string& file, const std::string& sql) {
  TDatabase db = Open(file, SQLITE_OPEN_READONLY);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string(sqlite3_errmsg(db.get())) + " in: " + sql);
  std::vector<TRow> rows;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    TRow row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      // NULL is sorted out first: sqlite3_column_text gives a null pointer for it, from which no
      // string may be built.
      if (sqlite3_column_type(statement, i) == SQLITE_NULL)
        row.push_back(std::nullopt);
      else
        row.push_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
    }
    rows.push_back(std::move(row));
  }
  // Must come before db closes: sqlite3_close refuses while a statement is still open.
  sqlite3_finalize(statement);
  return rows;
}

void SqliteExec(const std::string& file, const std::string& sql) {
  TDatabase db = Open(file, SQLITE_OPEN_READWRITE);
  char* message = nullptr;
  if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    // Copied before sqlite3_free releases the buffer it comes from.
    const std::string text = message != nullptr ? message : sqlite3_errmsg(db.get());
    sqlite3_free(message);
    throw std::runtime_error(text + " in: " + sql);
  }
}

}  // namespace testsupport
