// The hand tag's requests and answers on the XML wire: a request document becomes a hand-tag
// operation, its outcome the hand-tag answer document, with the exchange's log lines.
#pragma once

#include <optional>
#include <string>

#include "kinds/hand/HandOperations.h"
#include "protocol/HandlerContract.h"
#include "protocol/ResponseFraming.h"

namespace hand {

// The hand-tag answer.
class TResponse {
 public:
  std::string RequestID;
  std::string ResultCode;
  std::string ResultMessage;
  std::string HandNo;

  // "<DoorResponse><RequestID>..</RequestID><ResultCode>..</ResultCode><ResultMessage>..
  // </ResultMessage><HandNo>..</HandNo></DoorResponse>", the values with "&", "<", ">"
  // escaped, nothing around it.
  std::string ToXml() const;
};

}  // namespace hand

// The operation a request of the type asks for; empty for a type the hand tag does not know
// ("IssueHand", "ReadHand" and "EraseHand", compared exactly). The request's fields are not
// read.
std::optional<THandOperation> HandOperationOf(const std::string& type);

// The answer to an operation that came to `outcome`: 200 and the success text when Done, 500
// and the failure text otherwise; an issue carries the tag's number either way, a read or a
// cancel only when Done.
hand::TResponse HandResponse(const THandOperation& operation, const THandOutcome& outcome);

class THandXmlHandler : public TMessageHandler {
 public:
  // The hand tag logs an answer it could not write.
  static constexpr TFailedWrite FailedWrites = TFailedWrite::Logged;

  // Serves requests with the parts' driver.
  explicit THandXmlHandler(THandParts parts) : Parts_(parts) {}

  void HandleRequest(TConnection& connection, const std::string& request) override;
  void AnswerFailed(TConnection& connection, const std::string& request) override;
  std::optional<TOutcomeResult> Outcome() const override { return Outcome_; }

 private:
  // Serves the request; `busy`: answered as failed without the device.
  void Serve(TConnection& connection, const std::string& request, bool busy);

  THandParts Parts_;
  std::optional<TOutcomeResult> Outcome_;
};
