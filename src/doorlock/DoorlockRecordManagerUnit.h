// The door-lock record store: per room the start time of the last new guest card (T_Room),
// and the history of issued cards (T_IssueCardRecord). Either an embedded SQLite file
// (Client.db in the program's directory, the default) or a PostgreSQL database shared by
// several workstations ([Database] Connection= in Option.ini).
#pragma once

#include <memory>
#include <string>

#include "doorlock/RecordBackend.h"

// Every operation catches its own errors, writes the error's message as one line to the
// log, and never raises to its caller.
//
// The store takes no lock of its own: one connection serves the whole process, so its callers
// run one operation at a time (all of them go through the device worker thread).
class TDoorlockRecordManager {
 public:
  // A store over the given engine; connects to nothing.
  explicit TDoorlockRecordManager(std::unique_ptr<TRecordBackend> backend);
  ~TDoorlockRecordManager();

  // The store the settings choose: `settingsFile` (Option.ini) [Database] Connection= a libpq
  // connection string for PostgreSQL; empty or absent for the SQLite file `directory` +
  // "Client.db" (`directory` ends with its separator). Connects to nothing.
  static std::unique_ptr<TDoorlockRecordManager> Create(const std::string& directory,
                                                        const std::string& settingsFile);

  // Opens the connection; false with the error logged when that fails. Operations on a store
  // that is not connected try to connect once each, and log their own error when that fails.
  bool Connect();

  // The stored start time of the room; 0 when the room has no row, its time is empty, or the
  // lookup fails.
  TDateTime GetLastCheckInTime(const std::string& RoomNo);
  // Sets the room's start time; when no row was changed, inserts the room with InsertRoom and
  // logs "创建房间失败" when that fails. A failed update inserts nothing.
  void UpdateLastCheckInTime(const std::string& RoomNo, TDateTime LastCheckInTime);
  // Inserts one room and logs "新建房间" + the room key; false when the insert failed.
  bool InsertRoom(const std::string& RoomNo, TDateTime LastCheckInTime);
  // Inserts one history row.
  void AddIssueCardRecord(const std::string& RegisterId, const std::string& CardNo,
                          const std::string& RoomNo, int CardType, TDateTime LastCheckInTime,
                          TDateTime CheckInTime, TDateTime CheckOutTime, bool IsCopy,
                          const std::string& GuestName, TDateTime OpratingTime);

 private:
  std::unique_ptr<TRecordBackend> Backend_;
};

// The process-wide store; created and connected at start-up, empty before and after.
extern TDoorlockRecordManager* DoorlockRecordManager;
