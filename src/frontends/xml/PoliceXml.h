// The police guest registration on the XML wire: any request reports the current guest, its
// outcome the police answer document, with the request's and the answer's log lines.
#pragma once

#include <optional>
#include <string>

#include "kinds/police/PoliceOperations.h"
#include "protocol/HandlerContract.h"
#include "protocol/ResponseFraming.h"

// "<PoliceResponse>" + the guest document + "</PoliceResponse>", or an empty
// "<PoliceResponse></PoliceResponse>" without a guest. Raises EConvertError when the guest's
// GenderID is no whole number.
std::string PoliceResponse(const TPoliceOutcome& outcome);

class TPoliceXmlHandler : public TMessageHandler {
 public:
  // The police interface drops an answer it could not write without a trace.
  static constexpr TFailedWrite FailedWrites = TFailedWrite::Dropped;

  // Answers with the guest of the parts' driver.
  explicit TPoliceXmlHandler(TPoliceParts parts) : Parts_(parts) {}

  // Logs the request, asks for the guest and answers with it; the request itself is not read.
  void HandleRequest(TConnection& connection, const std::string& request) override;
  // Logs the request and answers without a guest, without asking the driver.
  void AnswerFailed(TConnection& connection, const std::string& request) override;
  std::optional<TOutcomeResult> Outcome() const override { return Outcome_; }

 private:
  // Serves the request; `busy`: answered without a guest, without the device. The answer is
  // logged ("返回结果:"), then written; a failed write is dropped without a log line.
  void Serve(TConnection& connection, const std::string& request, bool busy);

  TPoliceParts Parts_;
  std::optional<TOutcomeResult> Outcome_;
};
