// Creation of an empty SQLite record store from its schema script (db/sqlite.sql). Used by
// the build step that makes Client.db and by the tests; the program itself never creates the
// store.
#pragma once

#include <string>

// Creates the database file `file` and runs the statements of `schemaSql` in it. The file is
// built under a temporary name beside it and renamed into place when complete, so a failure
// leaves no half-made store. Raises EDatabaseError when `file` exists already or the script
// fails.
void CreateSqliteDatabase(const std::string& file, const std::string& schemaSql);
