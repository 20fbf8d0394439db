/*
 * Derives a test card's default stay from one moment: at 2024-05-10 12:00:00 it gives 2024-05-10
 * 11:00:00 and 2024-05-12 12:00:00.
 */
#include "device/TestCardTimes.h"

namespace {
constexpr const char* kTimeFormat = "yyyy-mm-dd hh:nn:ss";
}

TTestCardTimes InitialTestCardTimes(TDateTime now) {
  return {FormatDateTime(kTimeFormat, IncMinute(now, -60)),
          FormatDateTime(kTimeFormat, IncMinute(now, 2 * 24 * 60))};
}
