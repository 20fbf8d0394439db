// The hand-tag interface's requests: write (issue) a tag, read one, cancel one.
#pragma once

#include <optional>
#include <string>

#include "protocol/HandlerContract.h"
#include "protocol/LoggedExchange.h"
#include "protocol/ResponseFraming.h"

class TBaseHand;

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

class THandMessageHandler : public TMessageHandler {
 public:
  // The hand tag logs an answer it could not write.
  static constexpr TFailedWrite FailedWrites = TFailedWrite::Logged;

  // Serves requests with `driver`; null: every operation fails.
  explicit THandMessageHandler(TBaseHand* driver) : Driver_(driver) {}

  void HandleRequest(TConnection& connection, const std::string& request) override;
  void AnswerFailed(TConnection& connection, const std::string& request) override;
  std::optional<TOutcomeResult> Outcome() const override { return Outcome_; }

 private:
  // The operation of a request of the type, and its answer.
  TLoggedAnswer Serve(const std::string& type);
  // Writes a new tag; false without a driver. HandNo is emptied first.
  bool DoIssueHand(std::string& HandNo);
  // Reads the tag on the encoder; false without a driver. HandNo is emptied first.
  bool DoReadHand(std::string& HandNo);
  // Cancels the tag on the encoder; false without a driver. HandNo is emptied first.
  bool DoEraseHand(std::string& HandNo);
  // The driver, or none for a request answered as failed without the device.
  TBaseHand* Driver() const;

  TBaseHand* Driver_;
  bool NoDevice_ = false;
  std::optional<TOutcomeResult> Outcome_;
};
