// What the door-lock devices of one run share: the record store the settings choose.
#pragma once

#include <memory>
#include <string>

#include "kinds/door/store/DoorlockRecordManagerUnit.h"
#include "protocol/Device.h"

class TDoorlockRunParts : public TKindRunParts {
 public:
  // The store of the installation folder `directory` as `settingsFile` chooses it, logging
  // to `log`; connects to nothing yet.
  TDoorlockRunParts(const std::string& directory, const std::string& settingsFile,
                    const TLogFile* log);

  // Connects the store; a failure is logged and the store keeps its writes pending.
  void Connect() override;

  TDoorlockRecordManager& Store() { return *Store_; }

 private:
  std::unique_ptr<TDoorlockRecordManager> Store_;
};

// How a store stands in the service's status: "store working", "store failing, 2 pending
// writes".
std::string StoreStateText(const TDoorlockRecordManager::TStanding& standing);
