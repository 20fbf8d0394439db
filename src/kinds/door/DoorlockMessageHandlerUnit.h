// The door-lock interface's requests: issue a guest card, read a card, erase a card.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "kinds/door/DoorlockParts.h"
#include "protocol/HandlerContract.h"
#include "protocol/LoggedExchange.h"
#include "protocol/ResponseFraming.h"
#include "text/DateTime.h"

class TRequestDocument;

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

class TDoorlockMessageHandler : public TMessageHandler {
 public:
  // The door lock logs an answer it could not write.
  static constexpr TFailedWrite FailedWrites = TFailedWrite::Logged;

  // Serves requests with the parts' driver, store and settings; their clock gives the present
  // moment for start times and history rows.
  explicit TDoorlockMessageHandler(TDoorlockParts parts);

  void HandleRequest(TConnection& connection, const std::string& request) override;
  void AnswerFailed(TConnection& connection, const std::string& request) override;

 private:
  // The operation of a request of the type, and its answer.
  TLoggedAnswer Serve(const TRequestDocument& document, const std::string& type);
  // Serves an issue request; the driver's result, false without a driver.
  bool DoIssueCard(const TRequestDocument& request, uint64_t& CardNo);
  // Reads the card on the encoder; false without a driver.
  bool DoReadCard(uint64_t& CardNo);
  // Erases the card on the encoder; false without a driver.
  bool DoEraseCard();

  TDoorlockParts Parts_;
  // Set for a request answered as failed without the device.
  bool NoDevice_ = false;
};
