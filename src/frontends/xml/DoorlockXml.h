// The door lock's requests and answers on the XML wire: a request document becomes a door-lock
// operation, its outcome the DoorResponse document, with the exchange's log lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kinds/door/DoorlockOperations.h"
#include "kinds/door/DoorlockParts.h"
#include "protocol/HandlerContract.h"
#include "protocol/ResponseFraming.h"

class TRequestDocument;
class TSysOption;

// The door-lock answer.
class TResponse {
 public:
  std::string RequestID;
  std::string ResultCode;
  std::string ResultMessage;
  uint64_t CardNo = 0;

  // "<DoorResponse><RequestID>..</RequestID><ResultCode>..</ResultCode><ResultMessage>..
  // </ResultMessage><CardNo>..</CardNo></DoorResponse>", nothing escaped, nothing around it.
  std::string ToXml() const;
};

// The operation a request document of the type asks for; empty for a type the door lock does
// not know ("IssueCard", "ReadCard" and "EraseCard", compared exactly). An issue's fields are
// read by position: 1 registration, 2 building, 3 floor, 4 room, 5 guest, 6 and 7 check-in date
// and time, 8 and 9 check-out date and time, 10 copy, 11 (optional) keep-open. Raises
// ERequestError for a missing field, EConvertError for a date that does not parse or a stay
// that a card can't carry once shifted by the settings' delays (logged).
std::optional<TDoorlockOperation> DoorlockOperationOf(const TRequestDocument& document,
                                                      const std::string& type,
                                                      const TSysOption& settings);

// The answer to an operation that came to `outcome`: 200 and the success text when Done, 500
// and the failure text otherwise. A checkout, which no XML request makes, is answered with the
// checkout's texts should one come here.
TResponse DoorlockResponse(const TDoorlockOperation& operation, const TDoorlockOutcome& outcome);

class TDoorlockXmlHandler : public TMessageHandler {
 public:
  // The door lock logs an answer it could not write.
  static constexpr TFailedWrite FailedWrites = TFailedWrite::Logged;

  // Serves requests with the parts' driver, store and settings; their clock gives the present
  // moment for start times and history rows.
  explicit TDoorlockXmlHandler(TDoorlockParts parts);

  void HandleRequest(TConnection& connection, const std::string& request) override;
  void AnswerFailed(TConnection& connection, const std::string& request) override;
  std::optional<TOutcomeResult> Outcome() const override { return Outcome_; }

 private:
  // Serves the request; `busy`: answered as failed without the device.
  void Serve(TConnection& connection, const std::string& request, bool busy);

  TDoorlockParts Parts_;
  std::optional<TOutcomeResult> Outcome_;
};
