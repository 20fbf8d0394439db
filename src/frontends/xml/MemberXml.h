// The member card's requests and answers on the XML wire: a request document becomes a
// member-card operation, its outcome the member-card answer document, with the request's log
// lines.
#pragma once

#include <optional>
#include <string>

#include "kinds/member/MemberOperations.h"
#include "protocol/HandlerContract.h"
#include "protocol/ResponseFraming.h"

class TRequestDocument;

namespace member {

// The member-card answer.
class TResponse {
 public:
  std::string RequestID;
  std::string ResultCode;
  std::string ResultMessage;
  std::string CardNo;
  std::string Password;
  std::string ExpireDate;
  std::string GuestName;
  std::string Score;

  // "<DoorResponse>" with RequestID, ResultCode, ResultMessage, CardNo, ExpireDate,
  // GuestName, Score and Password in this order, then "</DoorResponse>"; the values with "&",
  // "<", ">" escaped, nothing around it.
  std::string ToXml() const;
};

}  // namespace member

// The operation a request document of the type asks for; empty for a type the member card
// does not know ("WriteMemberCard", "ReadMemberCard", "PrintMemberCard", compared exactly).
// A write reads positions 1 to 4 (card number and three texts) and the optional family at 5;
// a read the flag at 1 (1: true) and the optional family at 2; a print the card number at 1
// and the text at 2. A family that is absent or no whole number is the hotel's own card.
// Raises ERequestError for a missing position, EConvertError for a read flag that is no whole
// number.
std::optional<TMemberOperation> MemberOperationOf(const TRequestDocument& document,
                                                  const std::string& type);

// The answer to an operation that came to `outcome`: 200 and the success text when Done, 500
// and the failure text otherwise; a write carries its card number either way, a read its
// card's values only when Done.
member::TResponse MemberResponse(const TMemberOperation& operation, const TMemberOutcome& outcome);

class TMemberXmlHandler : public TMessageHandler {
 public:
  // The member card drops an answer it could not write without a trace.
  static constexpr TFailedWrite FailedWrites = TFailedWrite::Dropped;

  // Serves requests with the parts' driver.
  explicit TMemberXmlHandler(TMemberParts parts) : Parts_(parts) {}

  // Logs the request, carries its operation out, logs the outcome line and answers; a request
  // of a type the member card does not know is not answered.
  void HandleRequest(TConnection& connection, const std::string& request) override;
  void AnswerFailed(TConnection& connection, const std::string& request) override;
  std::optional<TOutcomeResult> Outcome() const override { return Outcome_; }

 private:
  // Serves the request; `busy`: answered as failed without the device.
  void Serve(TConnection& connection, const std::string& request, bool busy);

  TMemberParts Parts_;
  std::optional<TOutcomeResult> Outcome_;
};
