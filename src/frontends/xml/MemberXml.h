// The member card's requests and answers on the XML wire: a request document becomes a
// member-card operation, its outcome the member-card answer document, with the request's log
// lines.
#pragma once

#include <optional>
#include <string>

#include "frontends/xml/XmlAnswer.h"
#include "frontends/xml/XmlKindService.h"
#include "kinds/member/MemberOperations.h"

class TLogFile;

class TRequestDocument;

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
// and the failure text otherwise; after the message CardNo, ExpireDate, GuestName, Score and
// Password in this order, a write's card number either way, a read's card values only when
// Done; the values escaped.
TXmlAnswer MemberResponse(const TMemberOperation& operation, const TMemberOutcome& outcome);

// The member card's requests on one device, read as they arrive: the request is logged as its
// turn comes, then the driver's lines and the outcome line, and it is answered. A request that
// waited past QueueTimeout is answered as failed, the driver never asked; one that can't be
// read, of a type the member card does not know, or that met an error of the driver ends
// without an answer. An answer that can't be written leaves no trace. Connections close after
// each request.
class TMemberXml : public TXmlKindService {
 public:
  // Hands operations to the device by `submit`; writes its lines to `log` (null: nowhere),
  // which outlives it.
  TMemberXml(TMemberSubmit submit, const TLogFile* log) : Submit_(std::move(submit)), Log_(log) {}

  void Serve(const std::string& request, std::function<bool()> wanted,
             std::function<void(TXmlReply)> done) override;
  TFailedWrite FailedWrites() const override { return TFailedWrite::Dropped; }

 private:
  TMemberSubmit Submit_;
  const TLogFile* Log_;
};
