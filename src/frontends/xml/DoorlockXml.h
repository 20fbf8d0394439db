// The door lock's requests and answers on the XML wire: a request document becomes a door-lock
// operation for the encoder, its outcome the DoorResponse document, with the exchange's log
// lines.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "frontends/xml/XmlAnswer.h"
#include "frontends/xml/XmlKindService.h"
#include "kinds/door/DoorlockOperations.h"

class TRequestDocument;
class TSysOption;

// A door-lock answer, its head empty: "<CardNo>" with the card number in decimal (0: none)
// after the message; nothing in it escaped.
TXmlAnswer DoorlockAnswer(uint64_t CardNo = 0);

// A door-lock request as read: its operation and, for an issue that carries one, its
// keep-open element (the connection's business; the card does not depend on it).
struct TDoorlockRequest {
  TDoorlockOperation Operation;
  std::optional<bool> KeepOpen;
};

// The request a document of the type makes; empty for a type the door lock does not know
// ("IssueCard", "ReadCard" and "EraseCard", compared exactly). An issue's fields are read by
// position: 1 registration, 2 building, 3 floor, 4 room, 5 guest, 6 and 7 check-in date and
// time, 8 and 9 check-out date and time, 10 copy, 11 (optional) keep-open. Raises
// ERequestError for a missing field, EConvertError for a date that does not parse or a stay
// that a card can't carry once shifted by the settings' delays (logged why to `log`; null: the
// request is read only to learn its operation, and nothing is logged).
std::optional<TDoorlockRequest> DoorlockRequestOf(const TRequestDocument& document,
                                                  const std::string& type,
                                                  const TSysOption& settings, const TLogFile* log);

// The answer to an operation that came to `outcome`: 200 and the success text when Done, 500
// and the failure text otherwise. A checkout, which no XML request makes, is answered with the
// checkout's texts should one come here.
TXmlAnswer DoorlockResponse(const TDoorlockOperation& operation, const TDoorlockOutcome& outcome);

// The door lock's requests on one encoder. A request is read as it arrives and its operation
// handed to the encoder; as its turn comes the request and "执行操作->" are logged, then the
// encoder's own lines, the outcome line, the answer and the end. A request that waited past
// QueueTimeout is answered as failed with the same lines, the encoder never asked. A request
// that can't be read, a stay a card can't carry and an error the encoder raised end the
// request without an answer; a type the door lock does not know is logged and not answered.
class TDoorlockXml : public TXmlKindService {
 public:
  // Hands operations to the encoder by `submit`, reading issues with `settings` (the delays)
  // and writing its lines to `log` (null: nowhere), which outlive it; the keep-open flag starts
  // as `keepOpen`.
  TDoorlockXml(TDoorlockSubmit submit, const TSysOption& settings, const TLogFile* log,
               bool keepOpen = false);

  void Serve(const std::string& request, std::function<bool()> wanted,
             std::function<void(TXmlReply)> done) override;
  TFailedWrite FailedWrites() const override { return TFailedWrite::Logged; }

  // The keep-open flag as the last issue request that carried the element set it: it holds
  // for every connection of the encoder.
  bool KeepOpen() const { return KeepOpen_.load(); }

 private:
  // The answer to a request whose operation came to `outcome`, with its lines.
  void Answer(const TDoorlockOperation& operation, const TDoorlockOutcome& outcome,
              TXmlReply& reply) const;

  TDoorlockSubmit Submit_;
  const TSysOption& Settings_;
  const TLogFile* Log_;
  std::atomic<bool> KeepOpen_{false};
};
