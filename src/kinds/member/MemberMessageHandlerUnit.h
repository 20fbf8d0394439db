// The member-card interface's requests: write a member card, read one, print on one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/HandlerContract.h"
#include "protocol/ResponseFraming.h"

class TBaseMember;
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

class TMemberMessageHandler : public TMessageHandler {
 public:
  // The member card drops an answer it could not write without a trace.
  static constexpr TFailedWrite FailedWrites = TFailedWrite::Dropped;

  // Serves requests with `driver`; null: every operation fails.
  explicit TMemberMessageHandler(TBaseMember* driver) : Driver_(driver) {}

  void HandleRequest(TConnection& connection, const std::string& request) override;
  void AnswerFailed(TConnection& connection, const std::string& request) override;
  std::optional<TOutcomeResult> Outcome() const override { return Outcome_; }

 private:
  // Writes the card of positions 1 to 5 of the request; false without a driver. Raises when
  // a position up to 4 is missing.
  bool DoWriteMemberCard(const TRequestDocument& request);
  // Reads the card on the device into the five outputs (emptied first); false without a
  // driver.
  bool DoReadMemberCard(bool ReadFlag, std::string& CardNo, std::string& Password,
                        std::string& ExpireDate, std::string& GuestName, std::string& Score,
                        int32_t Channel);
  // Prints position 2 of the request on the card of position 1; false without a driver.
  // Raises when a position is missing.
  bool DoPrintMemberCard(const TRequestDocument& request);
  // The driver, or none for a request answered as failed without the device.
  TBaseMember* Driver() const;

  TBaseMember* Driver_;
  bool NoDevice_ = false;
  std::optional<TOutcomeResult> Outcome_;
};
