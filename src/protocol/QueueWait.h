// How long a request may wait for its turn on a device worker: the one rule for every way a
// request reaches a device.
#pragma once

#include <chrono>

class TLogFile;

// Whether a request queued at `queued` has waited longer than `limit` at `now` (a limit of
// zero or less: no limit). When it has, logs to `log` "请求等待设备超过N秒，不再执行，答复失败":
// the request is not carried out and is answered as failed.
bool WaitedPastQueueLimit(std::chrono::seconds limit, std::chrono::steady_clock::time_point queued,
                          std::chrono::steady_clock::time_point now, const TLogFile* log);
