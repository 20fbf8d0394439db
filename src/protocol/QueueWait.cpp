/*
 * Measures a request's queue wait against its limit.
 */
#include "protocol/QueueWait.h"

#include <string>

#include "log/LogFileUnit.h"

bool WaitedPastQueueLimit(std::chrono::seconds limit, std::chrono::steady_clock::time_point queued,
                          std::chrono::steady_clock::time_point now, const TLogFile* log) {
  // A wait equal to the limit still passes: with 30 seconds, exactly 30 is carried out.
  if (limit.count() <= 0 || now - queued <= limit) return false;
  LogLine(log, "请求等待设备超过" + std::to_string(limit.count()) + "秒，不再执行，答复失败");
  return true;
}
