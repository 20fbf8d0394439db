// The embedded record store: one SQLite file (Client.db), opened read-write and never created
// here. Date-times are local times stored as text "yyyy-mm-dd hh:nn:ss" (read back with or
// without fractions of a second; a number is no date-time), no time (0) as NULL;
// IsCopy as 0 or 1; CardNo as text.
#pragma once

#include <string>

#include "kinds/door/store/RecordBackend.h"

struct sqlite3;

class TSqliteRecordStore : public TRecordBackend {
 public:
  // Keeps the path; opens nothing.
  explicit TSqliteRecordStore(std::string databaseFile);
  ~TSqliteRecordStore() override;
  TSqliteRecordStore(const TSqliteRecordStore&) = delete;
  TSqliteRecordStore& operator=(const TSqliteRecordStore&) = delete;

  // Full path of the database file.
  const std::string& DatabaseFile() const { return DatabaseFile_; }

  // Opens the file; a missing file or one that is no database is an error. A history table
  // without EncoderNo gets the column (noted); when the file can't take the change (read-only,
  // locked), the history rows go without it (noted once).
  void Connect() override;
  TDateTime SelectLastCheckInTime(const std::string& roomNo) override;
  int64_t UpdateLastCheckInTime(const std::string& roomNo, TDateTime lastCheckInTime) override;
  void InsertRoom(const std::string& roomNo, TDateTime lastCheckInTime) override;
  void InsertIssueCardRecord(const TIssueCardRecord& record) override;

 private:
  // The open connection; when there is none (the file was missing at start), or the open
  // file is no longer the one the path names, one attempt to open it.
  sqlite3* Db();
  // True when the open file was deleted, renamed or replaced since it was opened.
  bool FileHasMoved() const;
  void Close();
  // Gives the history table of the newly opened file its column EncoderNo when it lacks it.
  void AddEncoderColumn(sqlite3* db);

  std::string DatabaseFile_;
  sqlite3* Db_ = nullptr;
  // The open file's history table has the column EncoderNo (or no table at all).
  bool EncoderColumn_ = true;
  // A failed change of the table has been noted.
  bool EncoderColumnFailureNoted_ = false;
};
