// The hand tag's requests and answers on the XML wire: a request document becomes a hand-tag
// operation, its outcome the hand-tag answer document, with the exchange's log lines.
#pragma once

#include <optional>
#include <string>

#include "frontends/xml/XmlAnswer.h"
#include "frontends/xml/XmlKindService.h"
#include "kinds/hand/HandOperations.h"

class TLogFile;

// The operation a request of the type asks for; empty for a type the hand tag does not know
// ("IssueHand", "ReadHand" and "EraseHand", compared exactly). The request's fields are not
// read.
std::optional<THandOperation> HandOperationOf(const std::string& type);

// The answer to an operation that came to `outcome`: 200 and the success text when Done, 500
// and the failure text otherwise; "<HandNo>" after the message, with the tag's number for an
// issue either way, for a read or a cancel only when Done; the values escaped.
TXmlAnswer HandResponse(const THandOperation& operation, const THandOutcome& outcome);

// The hand tag's requests on one device, read as they arrive and logged as the door lock's are:
// the request and "执行操作->" as its turn comes, the driver's lines, the outcome line, the answer
// and the end. A request that waited past QueueTimeout is answered as failed with the same
// lines; one that can't be read, or that met an error of the driver, ends without an answer;
// a type the hand tag does not know is logged and not answered. Connections close after each
// request.
class THandXml : public TXmlKindService {
 public:
  // Hands operations to the device by `submit`; writes its lines to `log` (null: nowhere),
  // which outlives it.
  THandXml(THandSubmit submit, const TLogFile* log) : Submit_(std::move(submit)), Log_(log) {}

  void Serve(const std::string& request, std::function<bool()> wanted,
             std::function<void(TXmlReply)> done) override;
  TFailedWrite FailedWrites() const override { return TFailedWrite::Logged; }

 private:
  THandSubmit Submit_;
  const TLogFile* Log_;
};
