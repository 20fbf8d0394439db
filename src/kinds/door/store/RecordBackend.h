// The storage engine behind the door-lock record store: the operations on the tables T_Room
// and T_IssueCardRecord. Every operation raises EDatabaseError (or another std::exception) on
// any failure; TDoorlockRecordManager catches and logs.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/DateTime.h"

// A failure of the database engine, with the engine's own message as one line of text: the
// store could not be reached or could not do the work (lost connection, time-out, locked or
// missing file, missing table, full disk). The same write may succeed later.
class EDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The store works but refuses this one row or value (a key it has already, a value its column
// does not take, a rule of its own): the same write would be refused again.
class ERecordRejected : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

// One row of T_IssueCardRecord.
struct TIssueCardRecord {
  std::string RegisterId;
  std::string CardNo;  // the card number in decimal, "0" when none
  std::string RoomNo;
  int CardType = 0;
  TDateTime LastCheckInTime = 0;
  TDateTime CheckInTime = 0;
  TDateTime CheckOutTime = 0;
  bool IsCopy = false;
  std::string GuestName;
  TDateTime OpratingTime = 0;
  int EncoderNo = 1;  // which encoder wrote the card: 1 the first, 2 [Encoder2] ...
};

// One database connection and the statements of the record store. Not thread-safe: the
// caller runs one operation at a time.
//
// Every connection it opens (Connect, or a reconnection inside an operation) first brings a
// store of an earlier version up to date: a T_IssueCardRecord without the column EncoderNo
// gets it, its rows counted as the first encoder's. Where the store may not be changed, the
// history rows are written without the column.
class TRecordBackend {
 public:
  virtual ~TRecordBackend() = default;

  // Opens the connection, closing an open one first.
  virtual void Connect() = 0;
  // LastCheckInTime of the first T_Room row with the key; 0 when no row or the value is empty.
  virtual TDateTime SelectLastCheckInTime(const std::string& roomNo) = 0;
  // Sets LastCheckInTime of every T_Room row with the key to the given time where that is
  // later than the row's (a row without a time, or with one the engine can't read as a time,
  // takes it; no time (0) is later than none); the number of rows with the key.
  virtual int64_t UpdateLastCheckInTime(const std::string& roomNo, TDateTime lastCheckInTime) = 0;
  // Inserts one T_Room row.
  virtual void InsertRoom(const std::string& roomNo, TDateTime lastCheckInTime) = 0;
  // Inserts one T_IssueCardRecord row.
  virtual void InsertIssueCardRecord(const TIssueCardRecord& record) = 0;

  // The lines for the log since the last call: what the connections did to the tables.
  std::vector<std::string> TakeNotes() { return std::exchange(Notes_, {}); }

 protected:
  void Note(std::string line) { Notes_.push_back(std::move(line)); }

 private:
  std::vector<std::string> Notes_;
};

// The log line of a store that got the column EncoderNo.
inline constexpr char EncoderColumnAddedNote[] = "记录库已升级: T_IssueCardRecord 增加列 EncoderNo";
// What an administrator runs to give a PostgreSQL store the column.
inline constexpr char EncoderColumnSql[] =
    "ALTER TABLE T_IssueCardRecord ADD COLUMN IF NOT EXISTS EncoderNo integer NOT NULL DEFAULT 1";

// "yyyy-mm-dd hh:nn:ss", with ".zzz" when `milliseconds`: the stores' text form of a local
// date-time.
std::string StoreDateTimeText(TDateTime value, bool milliseconds);
// Reads "yyyy-mm-dd hh:nn[:ss[.fraction]]" (a 'T' may stand for the blank; a date alone is
// midnight); digits of the fraction beyond milliseconds are dropped. Empty when not a date.
std::optional<TDateTime> ParseStoreDateTime(std::string_view text);
