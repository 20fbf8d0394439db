/*
 * Puts a logging layer that does not throw over one of two record engines. Create picks the engine
 * from the settings; later operations hand their work to it as a lambda run by Trap, which turns
 * an exception into a log line and false. A database fault therefore reaches the card-issuing code
 * only as false, 0 or no sign at all.
 */
#include "doorlock/DoorlockRecordManagerUnit.h"

#include <exception>
#include <utility>

#include "doorlock/PostgresRecordStore.h"
#include "doorlock/SqliteRecordStore.h"
#include "log/LogFileUnit.h"
#include "settings/AppPaths.h"
#include "settings/IniFileUnit.h"
#include "text/StringUtils.h"

TDoorlockRecordManager* DoorlockRecordManager = nullptr;

namespace {

// Runs one store step; on any error logs its message and gives false.
template <typename TStep>
bool Trap(TStep&& step) {
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    LogLine(e.what());
  } catch (...) {
    // An exception outside std::exception carries no message to log, but it must still not reach
    // the caller.
    LogLine("unknown database error");
  }
  return false;
}

}  // namespace

TDoorlockRecordManager::TDoorlockRecordManager(std::unique_ptr<TRecordBackend> backend)
    : Backend_(std::move(backend)) {}

TDoorlockRecordManager::~TDoorlockRecordManager() = default;

std::unique_ptr<TDoorlockRecordManager> TDoorlockRecordManager::Create(
    const std::string& directory, const std::string& settingsFile) {
  // Trim makes a value of blanks count as empty, which selects SQLite.
  const std::string connection =
      Trim(TIniFile(settingsFile).ReadString("Database", "Connection", ""));
  std::unique_ptr<TRecordBackend> backend;
  if (connection.empty()) {
    backend = std::make_unique<TSqliteRecordStore>(JoinPath(directory, "Client.db"));
  } else {
    backend = std::make_unique<TPostgresRecordStore>(connection);
  }
  return std::make_unique<TDoorlockRecordManager>(std::move(backend));
}

bool TDoorlockRecordManager::Connect() {
  return Trap([&] { Backend_->Connect(); });
}

TDateTime TDoorlockRecordManager::GetLastCheckInTime(const std::string& RoomNo) {
  TDateTime value = 0;
  // A failed lookup looks like an unknown room, so IssueGuestCard then falls back to the current
  // time.
  if (!Trap([&] { value = Backend_->SelectLastCheckInTime(RoomNo); })) return 0;
  return value;
}

void TDoorlockRecordManager::UpdateLastCheckInTime(const std::string& RoomNo,
                                                   TDateTime LastCheckInTime) {
  int64_t changed = 0;
  // Returns early because after a failed update the 0 in changed says nothing about whether the
  // room exists.
  if (!Trap([&] { changed = Backend_->UpdateLastCheckInTime(RoomNo, LastCheckInTime); })) return;
  if (changed == 0 && !InsertRoom(RoomNo, LastCheckInTime)) LogLine("创建房间失败");
}

bool TDoorlockRecordManager::InsertRoom(const std::string& RoomNo, TDateTime LastCheckInTime) {
  if (!Trap([&] { Backend_->InsertRoom(RoomNo, LastCheckInTime); })) return false;
  LogLine("新建房间" + RoomNo);
  return true;
}

void TDoorlockRecordManager::AddIssueCardRecord(
    const std::string& RegisterId, const std::string& CardNo, const std::string& RoomNo,
    int CardType, TDateTime LastCheckInTime, TDateTime CheckInTime, TDateTime CheckOutTime,
    bool IsCopy, const std::string& GuestName, TDateTime OpratingTime) {
  // Filled by position: the order must match the fields of TIssueCardRecord, and neighbouring
  // times swapped by mistake would still compile.
  const TIssueCardRecord record{RegisterId,  CardNo,       RoomNo, CardType,  LastCheckInTime,
                                CheckInTime, CheckOutTime, IsCopy, GuestName, OpratingTime};
  Trap([&] { Backend_->InsertIssueCardRecord(record); });
}
