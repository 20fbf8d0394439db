/*
 * Takes a room's turn in two steps: a try that returns at once, so that a free room costs no log
 * line, then a logged wait with an optional deadline. RoomWhoseTurnItTakes names the room
 * beforehand from the operation and the settings.
 */
#include "kinds/door/RoomTurn.h"

#include <chrono>

#include "log/LogFileUnit.h"
#include "settings/SysOptionUnit.h"

TRoomTurns::TTurn TakeRoomTurn(TRoomTurns& turns, const std::string& RoomNo, int waitSeconds,
                               const TLogFile* log, TRoomPlace* place) {
  const bool inLine = place != nullptr && place->Held();
  if (TRoomTurns::TTurn turn = inLine ? turns.TryTake(*place) : turns.TryTake(RoomNo); turn.Held())
    return turn;
  LogLine(log, "房间" + RoomNo + "正在其他编码器发卡，等待其完成");
  std::optional<TRoomTurns::TClock::time_point> deadline;
  if (waitSeconds > 0) deadline = TRoomTurns::TClock::now() + std::chrono::seconds(waitSeconds);
  TRoomTurns::TTurn turn = inLine ? turns.Take(*place, deadline) : turns.Take(RoomNo, deadline);
  if (!turn.Held()) {
    // Given up: the requests behind it need not wait for it any longer.
    if (inLine) place->Leave();
    LogLine(log, "房间" + RoomNo + "等待其他编码器发卡超过" + std::to_string(waitSeconds) +
                     "秒，不再执行，答复失败");
  }
  return turn;
}

std::optional<std::string> RoomWhoseTurnItTakes(const TDoorlockOperation& operation,
                                                const TDoorlockParts& parts) {
  if (parts.Store == nullptr || parts.Settings == nullptr) return std::nullopt;
  const TSysOption& settings = *parts.Settings;
  if (const auto* issue = std::get_if<TIssueCard>(&operation)) {
    // The same condition as in IssueGuestCard. The two must change together, or a request would
    // stand in a line whose turn it never takes, or take a turn without having lined up.
    if (settings.UseNativeDoorlockDb || issue->KeepsRoomStart) return issue->Stay.RoomNo();
  } else if (const auto* checkout = std::get_if<TCheckout>(&operation)) {
    if (settings.SaveDoorlockRecord) return checkout->Stay.RoomNo();
  }
  return std::nullopt;
}
