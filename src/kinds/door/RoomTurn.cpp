#include "kinds/door/RoomTurn.h"

#include <chrono>
#include <optional>

#include "log/LogFileUnit.h"

TRoomTurns::TTurn TakeRoomTurn(TRoomTurns& turns, const std::string& RoomNo, int waitSeconds) {
  if (TRoomTurns::TTurn turn = turns.TryTake(RoomNo); turn.Held()) return turn;
  LogLine("房间" + RoomNo + "正在其他编码器发卡，等待其完成");
  std::optional<TRoomTurns::TClock::time_point> deadline;
  if (waitSeconds > 0) deadline = TRoomTurns::TClock::now() + std::chrono::seconds(waitSeconds);
  TRoomTurns::TTurn turn = turns.Take(RoomNo, deadline);
  if (!turn.Held())
    LogLine("房间" + RoomNo + "等待其他编码器发卡超过" + std::to_string(waitSeconds) +
            "秒，不再执行，答复失败");
  return turn;
}
