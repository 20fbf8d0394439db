// The one reader of SQLite files in the tests: rows of a query, statements run on the file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// One row, every column as text; nullopt for NULL.
using TRow = std::vector<std::optional<std::string>>;

// Every row of a query on the database file, opened read-only for the query. Raises with
// SQLite's message when the file can't be opened or the query fails.
std::vector<TRow> SqliteRows(const std::string& file, const std::string& sql);
// Runs statements on the database file. Raises with SQLite's message when they fail.
void SqliteExec(const std::string& file, const std::string& sql);

}  // namespace testsupport
