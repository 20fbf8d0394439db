/*
 * Builds the database under the name file + ".new", runs the schema in one transaction and gives
 * the result its real name only after both worked. Errors are gathered as text, so that one place
 * at the end removes the temporary file and raises.
 */
#include "kinds/door/store/SqliteSchema.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "kinds/door/store/RecordBackend.h"

void CreateSqliteDatabase(const std::string& file, const std::string& schemaSql) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(file, ec)) throw EDatabaseError("database file exists already: " + file);

  const std::string building = file + ".new";
  // A leftover from an interrupted run would make the script meet tables that exist already.
  fs::remove(building, ec);

  sqlite3* db = nullptr;
  int rc =
      sqlite3_open_v2(building.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::string error;
  if (rc != SQLITE_OK) {
    error = std::string(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + ": " + building;
  } else {
    char* message = nullptr;
    const std::string script = "BEGIN;\n" + schemaSql + "\nCOMMIT;\n";
    if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      error = message ? message : sqlite3_errmsg(db);
    }
    sqlite3_free(message);
  }
  // Closed before the rename and the removal, which Windows refuses for an open file.
  sqlite3_close(db);

  if (error.empty()) {
    fs::rename(building, file, ec);
    if (ec) error = "could not rename " + building + " to " + file + ": " + ec.message();
  }
  if (!error.empty()) {
    fs::remove(building, ec);
    throw EDatabaseError(error);
  }
}
