// The police interface: every request is answered with the driver's current guest.
#pragma once

#include <optional>
#include <string>

#include "kinds/police/BasePoliceUnit.h"
#include "protocol/HandlerContract.h"
#include "protocol/ResponseFraming.h"

// The guest document "<Guest><RoomNo>..</RoomNo>...<Birthday>..</Birthday></Guest>": the
// twelve elements in order, IdCardTypeID always 11, SalutationID the whole number of GenderID
// plus 1, every other value with "&", "<", ">" escaped. Raises EConvertError when GenderID is
// no whole number.
std::string GuestToXml(const TGuest& guest);

class TPoliceMessageHandler : public TMessageHandler {
 public:
  // The police interface drops an answer it could not write without a trace.
  static constexpr TFailedWrite FailedWrites = TFailedWrite::Dropped;

  // Answers with the guest of `driver`; null: without a guest.
  explicit TPoliceMessageHandler(TBasePolice* driver) : Driver_(driver) {}

  // Logs the request, asks the driver for the guest and answers with it; the request itself
  // is not read.
  void HandleRequest(TConnection& connection, const std::string& request) override;
  // Logs the request and answers without a guest, without asking the driver.
  void AnswerFailed(TConnection& connection, const std::string& request) override;
  std::optional<TOutcomeResult> Outcome() const override { return Outcome_; }

 private:
  // "<PoliceResponse>" + the guest document + "</PoliceResponse>", or an empty
  // "<PoliceResponse></PoliceResponse>" without a guest; logged, then written. A failed write
  // is dropped without a log line.
  void SendResponse(TConnection& connection, const TGuest* guest);

  TBasePolice* Driver_;
  std::optional<TOutcomeResult> Outcome_;
};
