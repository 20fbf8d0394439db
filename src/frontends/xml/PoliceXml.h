// The police guest registration on the XML wire: any request reports the current guest, its
// outcome the police answer document, with the request's and the answer's log lines.
#pragma once

#include <optional>
#include <string>

#include "frontends/xml/XmlKindService.h"
#include "kinds/police/PoliceOperations.h"

class TLogFile;

// "<PoliceResponse>" + the guest document + "</PoliceResponse>", or an empty
// "<PoliceResponse></PoliceResponse>" without a guest. Raises EConvertError when the guest's
// GenderID is no whole number.
std::string PoliceResponse(const TPoliceOutcome& outcome);

// The police registration's requests on one device: any request asks for the current guest.
// The request is logged as its turn comes; the answer, logged ("返回结果:"), holds the guest,
// or none when the request waited past QueueTimeout (the driver never asked). A guest whose
// GenderID is no whole number, or an error of the driver, ends the request without an answer.
// An answer that can't be written leaves no trace. Connections close after each request.
class TPoliceXml : public TXmlKindService {
 public:
  // Hands operations to the device by `submit`; writes its lines to `log` (null: nowhere),
  // which outlives it.
  TPoliceXml(TPoliceSubmit submit, const TLogFile* log) : Submit_(std::move(submit)), Log_(log) {}

  void Serve(const std::string& request, std::function<bool()> wanted,
             std::function<void(TXmlReply)> done) override;
  TFailedWrite FailedWrites() const override { return TFailedWrite::Dropped; }

 private:
  TPoliceSubmit Submit_;
  const TLogFile* Log_;
};
