// The card times a test window starts with.
#pragma once

#include <string>

#include "text/DateTime.h"

// The test window's initial card times, "yyyy-mm-dd hh:nn:ss": an hour before `now` and two
// days after it.
struct TTestCardTimes {
  std::string CheckIn;
  std::string CheckOut;
};
TTestCardTimes InitialTestCardTimes(TDateTime now);
