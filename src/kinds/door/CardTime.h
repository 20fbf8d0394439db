// The times a guest card can carry. Its dates are written with two-digit years, so only
// times from 2000-01-01 00:00 to 2099-12-31 23:59 are written without turning into another
// century.
#pragma once

#include <string>

#include "text/DateTime.h"

class TLogFile;

// True when the time, as written to the minute, falls in the years 2000 to 2099.
bool CardCarries(TDateTime value);
// Logs why to `log` and raises EConvertError when a card can't carry the time; `what` names
// the time in the log line ("开始时间", "结束时间").
void CheckCardTime(TDateTime value, const std::string& what, const TLogFile* log);
