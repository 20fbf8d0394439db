// What a door-lock card operation works with: its device's driver, the run's record store and
// settings, and the present moment.
#pragma once

#include "text/DateTime.h"

class TBaseDoorlock;
class TDoorlockRecordManager;
class TLogFile;
class TSysOption;

struct TDoorlockParts {
  // The installed driver; null: none, and every card operation fails.
  TBaseDoorlock* Driver = nullptr;
  // The record store; null: none, nothing is stored and a copy card's start is the present.
  TDoorlockRecordManager* Store = nullptr;
  // The run's settings (the delays, whether the store is used); never null.
  const TSysOption* Settings = nullptr;
  TClock Clock = SystemNow;
  // Which encoder of the run writes the card (1 the first), for its history rows.
  int EncoderNo = 1;
  // Where the operation's lines go; null: nowhere.
  const TLogFile* Log = nullptr;
};
