/*
 * Owns the record store of a run and words its state for display; the store is created on
 * construction and connected only when Connect is called.
 */
#include "kinds/door/DoorlockRunParts.h"

TDoorlockRunParts::TDoorlockRunParts(const std::string& directory, const std::string& settingsFile,
                                     const TLogFile* log)
    : Store_(TDoorlockRecordManager::Create(directory, settingsFile, log)) {}

void TDoorlockRunParts::Connect() {
  Store_->Connect();
}

std::string StoreStateText(const TDoorlockRecordManager::TStanding& standing) {
  std::string text = standing.Failing ? "store failing" : "store working";
  // One waiting write gives "store working, 1 pending write"; none adds nothing.
  if (standing.Pending > 0)
    text += ", " + std::to_string(standing.Pending) +
            (standing.Pending == 1 ? " pending write" : " pending writes");
  return text;
}
