// The member-card kind's operations as values, whichever front end a request came through:
// write a member card, read the card on the device, print on a card; and what each came to.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "protocol/OperationQueue.h"
#include "protocol/Outcome.h"

class TDevice;

class TBaseMember;

// The card families that the member-card operations tell apart.
inline constexpr int32_t HotelMemberChannel = -1;  // the hotel's own member card
inline constexpr int32_t AllianceChannel = 11;     // the alliance card

// Write a member card: its number, three further texts passed on as given, its family.
struct TWriteMemberCard {
  std::string CardNo, Text2, Text3, Text4;
  int32_t Channel = HotelMemberChannel;
};
// Read the card lying on the device.
struct TReadMemberCard {
  bool ReadFlag = false;
  int32_t Channel = HotelMemberChannel;
};
// Print a text on the card with this number.
struct TPrintMemberCard {
  std::string CardNo, PrintText;
};
using TMemberOperation = std::variant<TWriteMemberCard, TReadMemberCard, TPrintMemberCard>;

struct TMemberOutcome {
  TOutcomeResult Result = TOutcomeResult::Failed;
  // A read card's values as the driver gave them, whether the read succeeded or not (empty:
  // none given; always empty for a write or a print).
  std::string CardNo, Password, ExpireDate, GuestName, Score;
  // The error the driver or its library raised, when it did (Failed then).
  std::string Error;
};

// How a front end hands an operation to one device of the kind: queued on its worker behind
// those already waiting, `done` run there with the outcome; the device decides Busy, Refused and
// Failed as for every front end (QueueOperation).
using TMemberSubmit =
    std::function<void(TMemberOperation, std::function<void(TMemberOutcome)> done, TTakeUp takeUp)>;
// How a front end reaches `device`, a device of the kind's row (std::bad_cast for another
// kind's); the device outlives what it gives.
TMemberSubmit MemberSubmitOf(TDevice& device);

// What a member-card operation works with: its device's driver as installed now.
struct TMemberParts {
  // Null: none, and every operation fails.
  TBaseMember* Driver = nullptr;
};

// Carries the operation out with the parts' driver; call it on the device's worker thread.
// Done or Failed (no driver: Failed).
TMemberOutcome CarryOut(const TMemberOperation& operation, const TMemberParts& parts);

// The operation's outcome line for the log, the same for every front end: "写卡成功,卡号为:M7" /
// "写卡失败,卡号为:M7" (the written card's number), "读卡成功，卡号为：M7" / "读卡失败",
// "打印卡成功" / "打印卡失败". Anything but Done is a failure.
std::string OutcomeLine(const TMemberOperation& operation, const TMemberOutcome& outcome);
