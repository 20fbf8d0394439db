// The key records of a FIAS link as door-lock operations, and their answers: a key request KR
// makes a card, a key delete KD is a checkout, a key read KZ reads the card on an encoder.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "frontends/fias/FiasSettings.h"
#include "kinds/door/DoorlockOperations.h"
#include "text/DateTime.h"
#include "text/FiasRecord.h"

// The service's encoders as the link reaches them: how many, and how an operation is queued
// on encoder `encoderNo` (1 the first), `done` called with its outcome when it is finished.
// `wanted` is asked when the encoder takes the operation up: false (the link is stopping)
// and it is not carried out, its outcome Busy.
struct TKeyEncoders {
  int Count = 0;
  std::function<void(int encoderNo, TDoorlockOperation operation, std::function<bool()> wanted,
                     std::function<void(TDoorlockOutcome)> done)>
      Submit;
};

// Why a key record is answered without an encoder.
enum class TKeyRefusal {
  None,
  UnknownKeyCoder,  // KC names no encoder (an empty KC included)
  OneShotKey,       // KT O, or a key type the service does not know
  UnreadableRoom,   // RN missing, or neither mapped nor building-floor-room by the default rule
  UnreadableDate,   // GA, GD, TI or DT that is no date or time, or no GD
  DeparturePast,    // the stay's end (GD at DT) is not after the present
  ArrivalAfterDeparture,  // the stay's end is not after its start (GA at TI)
  UnreadableRecord,       // the record holds what is no text (Reason says what)
};

// What one key record asks for.
struct TKeyCall {
  // The encoder (1 the first); 0 when none is needed.
  int EncoderNo = 0;
  // The operation for that encoder (a checkout for KD); none: the record is refused and
  // answered at once.
  std::optional<TDoorlockOperation> Operation;
  TKeyRefusal Refusal = TKeyRefusal::None;
  // For UnreadableRecord, a short English reason ("control char 0x0A in RN").
  std::string Reason;
};

// The room of a PMS room number and back: [FIASRooms] first, otherwise the default rule (the
// last two characters the room, the one or two digits before them the floor, the building
// [FIAS] Building).
class TFiasRoomMap {
 public:
  explicit TFiasRoomMap(const TFiasSettings& settings);
  std::optional<TCardRoom> CardRoom(const std::string& pmsRoom) const;
  // The PMS room number of a card's room: the mapped one, else the default rule's floor
  // (without a leading 0) and room, else the three codes joined by '-'.
  std::string PmsRoom(const TCardRoom& room) const;

 private:
  const TFiasSettings& Settings_;
};

class TFiasKeys {
 public:
  // The settings outlive it.
  TFiasKeys(const TFiasSettings& settings, int encoderCount);

  // Whether the record is one of the key records (KR, KD, KZ).
  static bool IsKeyRecord(const TFiasRecord& record);
  // What the key record asks for; `now` is the time of day of a check-in without TI and the
  // day of one without GA. A key's stay must end (GD at DT, else at CheckoutTime) after `now`
  // and after it starts (GA at TI); its card keeps the room's start (KeepsRoomStart).
  TKeyCall Read(const TFiasRecord& record, TDateTime now) const;
  // The answer to the key record: KA for KR and KD, KZ for KZ, with AS and the clerk's text
  // CT (at most 40 bytes in the link's code page), KC, WS and G# echoed, DA and TI of `now`;
  // for a card made when the request carried no $2, the card's number in hex as $2; for a
  // card read, its room, GD and DT. A refused call is answered UR whatever `outcome` says.
  TFiasRecord Answer(const TFiasRecord& request, const TKeyCall& call,
                     const TDoorlockOutcome& outcome, TDateTime now) const;

  const TFiasRoomMap& Rooms() const { return Rooms_; }

 private:
  std::optional<int> Encoder(const std::optional<std::string>& keyCoder) const;
  std::string ClearText(const TFiasRecord& request, const TKeyCall& call,
                        const TDoorlockOutcome& outcome) const;

  const TFiasSettings& Settings_;
  int EncoderCount_;
  TFiasRoomMap Rooms_;
};

// The status of an answer: OK, BY, RY or UR.
std::string AnswerStatus(TOutcomeResult result);
