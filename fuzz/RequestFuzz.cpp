// The request path over any bytes: the bytes up to the frame's 0 byte, decoded as the pipeline
// decodes them, served by each interface kind's XML front end over a device that carries the
// operation out at once, with the MF driver over a fake encoder library and the record store
// over an in-memory engine. A request may end with an error; it must never crash, it gets
// exactly one reply, and whatever reaches the encoder, the store or the wire is whole, valid
// text, with times the card and the store can carry.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzDevice.h"
#include "frontends/xml/DoorlockXml.h"
#include "frontends/xml/HandXml.h"
#include "frontends/xml/MemberXml.h"
#include "frontends/xml/PoliceXml.h"
#include "frontends/xml/RequestDocument.h"
#include "frontends/xml/ResponseFraming.h"
#include "kinds/door/CardTime.h"
#include "kinds/door/OptionUnit.h"
#include "kinds/door/VarnokMFDoorlockUnit.h"
#include "kinds/door/store/DoorlockRecordManagerUnit.h"
#include "kinds/door/store/RecordBackend.h"
#include "kinds/hand/BaseHandUnit.h"
#include "kinds/member/BaseMemberUnit.h"
#include "kinds/police/BasePoliceUnit.h"
#include "settings/SysOptionUnit.h"
#include "text/Utf8.h"

namespace {

// What the devices work with: the door lock's parts (its driver, store, settings, clock) and
// the other kinds' drivers.
struct TDeviceParts {
  TDoorlockParts Doorlock;
  TBaseHand* Hand = nullptr;
  TBaseMember* Member = nullptr;
  TBasePolice* Police = nullptr;
};

// Each kind's device over the parts, every one of them busy (its operations waited too long)
// or not.
struct TDevices {
  TDevices(const TDeviceParts& parts, bool busy)
      : Doorlock([&parts](const TDoorlockOperation& op) { return CarryOut(op, parts.Doorlock); }),
        Hand([&parts](const THandOperation& op) { return CarryOut(op, THandParts{parts.Hand}); }),
        Member([&parts](const TMemberOperation& op) {
          return CarryOut(op, TMemberParts{parts.Member});
        }),
        Police([&parts](const TPoliceOperation& op) {
          return CarryOut(op, TPoliceParts{parts.Police});
        }) {
    Doorlock.Busy = Hand.Busy = Member.Busy = Police.Busy = busy;
  }
  TFuzzDevice<TDoorlockOperation, TDoorlockOutcome> Doorlock;
  TFuzzDevice<THandOperation, THandOutcome> Hand;
  TFuzzDevice<TMemberOperation, TMemberOutcome> Member;
  TFuzzDevice<TPoliceOperation, TPoliceOutcome> Police;
};

// The XML front end of each interface kind over its device, made as the run makes it.
// Another kind's front end is one more line here.
const std::function<std::unique_ptr<TXmlKindService>(TDevices&, const TSysOption&)> kFrontEnds[] = {
    [](TDevices& d, const TSysOption& settings) {
      return std::make_unique<TDoorlockXml>(d.Doorlock.Submit(), settings);
    },
    [](TDevices& d, const TSysOption&) { return std::make_unique<THandXml>(d.Hand.Submit()); },
    [](TDevices& d, const TSysOption&) { return std::make_unique<TMemberXml>(d.Member.Submit()); },
    [](TDevices& d, const TSysOption&) { return std::make_unique<TPoliceXml>(d.Police.Submit()); },
};

// A time handed on stays what it is through the stores' text form and back.
void RequireStorable(TDateTime value) {
  if (value == 0) return;
  const std::string text = StoreDateTimeText(value, true);
  const std::optional<TDateTime> back = ParseStoreDateTime(text);
  FUZZ_REQUIRE(back.has_value());
  FUZZ_REQUIRE(StoreDateTimeText(*back, true) == text);
}

// A stay or start time handed on is one a card carries.
void RequireCardTime(TDateTime value) {
  FUZZ_REQUIRE(CardCarries(value));
  RequireStorable(value);
}

// The record store's engine, in memory, checking everything it is handed.
class TMemoryBackend : public TRecordBackend {
 public:
  void Connect() override {}
  TDateTime SelectLastCheckInTime(const std::string& roomNo) override {
    FUZZ_REQUIRE(utf8::IsValid(roomNo));
    const auto found = Rooms.find(roomNo);
    return found == Rooms.end() ? 0 : found->second;
  }
  int64_t UpdateLastCheckInTime(const std::string& roomNo, TDateTime time) override {
    FUZZ_REQUIRE(utf8::IsValid(roomNo));
    RequireCardTime(time);
    const auto found = Rooms.find(roomNo);
    if (found == Rooms.end()) return 0;
    found->second = time;
    return 1;
  }
  void InsertRoom(const std::string& roomNo, TDateTime time) override {
    FUZZ_REQUIRE(utf8::IsValid(roomNo));
    RequireCardTime(time);
    if (!Rooms.emplace(roomNo, time).second) throw ERecordRejected("duplicate room");
  }
  void InsertIssueCardRecord(const TIssueCardRecord& record) override {
    for (const std::string* text :
         {&record.RegisterId, &record.CardNo, &record.RoomNo, &record.GuestName})
      FUZZ_REQUIRE(utf8::IsValid(*text));
    RequireCardTime(record.LastCheckInTime);
    RequireCardTime(record.CheckInTime);
    RequireCardTime(record.CheckOutTime);
    RequireStorable(record.OpratingTime);
  }

  std::map<std::string, TDateTime> Rooms;
};

// What the fake encoder library answers in this run.
struct TEncoderAnswers {
  int32_t IssueResult = 0, ReadResult = 0, CancelResult = 0;
  std::string CardNo;  // copied without a NUL of its own: 256 bytes fill the buffer
};
TEncoderAnswers Answers;

void Fill(char* buffer, const std::string& text) {
  std::memcpy(buffer, text.data(), std::min(text.size(), NewICBufferSize));
}

int32_t NEWIC_CALL FakeOpenPort() {
  return 0;
}
int32_t NEWIC_CALL FakeClosePort() {
  return 0;
}
int32_t NEWIC_CALL FakeBeepNow() {
  return 0;
}
// The card data string is whole valid text ending in its start, end and loss fields.
int32_t NEWIC_CALL FakeIssueData(const char* data, char* cardNo, int32_t) {
  const std::string_view text(data);
  FUZZ_REQUIRE(utf8::IsValid(text));
  FUZZ_REQUIRE(text.starts_with("T0|R"));
  FUZZ_REQUIRE(text.size() >= 30);
  const std::string_view tail = text.substr(text.size() - 30);  // |S0|Dyymmddhhnn|Oyymmddhhnn|Lx
  FUZZ_REQUIRE(tail.starts_with("|S0|D") && tail.substr(15, 2) == "|O" &&
               (tail.ends_with("|L0") || tail.ends_with("|L1")));
  for (const size_t digits : {size_t{5}, size_t{17}})
    FUZZ_REQUIRE(std::all_of(tail.begin() + digits, tail.begin() + digits + 10,
                             [](char c) { return c >= '0' && c <= '9'; }));
  if ((Answers.IssueResult & 0xFF) == 0) Fill(cardNo, Answers.CardNo);
  return Answers.IssueResult;
}
int32_t NEWIC_CALL FakeReadData(char* content, char* cardNo, int32_t) {
  if ((Answers.ReadResult & 0xFF) == 0) {
    Fill(content, "T0|R01-02-03|S0|D2405010000|O2405030000|L1");
    Fill(cardNo, Answers.CardNo);
  }
  return Answers.ReadResult;
}
int32_t NEWIC_CALL FakeCancelCard(char*, int32_t) {
  return Answers.CancelResult;
}

TNewICFunctions FakeLibrary() {
  TNewICFunctions f;
  f.OpenPort = FakeOpenPort;
  f.ClosePort = FakeClosePort;
  f.BeepNow = FakeBeepNow;
  f.IssueData = FakeIssueData;
  f.ReadData = FakeReadData;
  f.CancelCard = FakeCancelCard;
  return f;
}

// A text a device may hand back: plain, empty, or with characters the answers must escape.
std::string DeviceText(uint8_t choice) {
  static const char* const kTexts[] = {"H0001", "", "张三 <&> \"'", "1A2B3C4D"};
  return kTexts[choice % std::size(kTexts)];
}

// The further kinds' drivers: each answers with the run's result and texts, and checks the
// texts it is handed.
class TFakeHand : public TBaseHand {
 public:
  bool IssueHand(std::string& HandNo) override { return Answer(HandNo); }
  bool ReadHand(std::string& HandNo) override { return Answer(HandNo); }
  bool EraseHand(std::string& HandNo) override { return Answer(HandNo); }
  bool Answer(std::string& HandNo) const {
    HandNo = DeviceText(Choice);
    return Result;
  }
  bool Result = true;
  uint8_t Choice = 0;
};

class TFakeMember : public TBaseMember {
 public:
  bool WriteMemberCard(std::string CardNo, std::string Text2, std::string Text3, std::string Text4,
                       int32_t) override {
    for (const std::string* text : {&CardNo, &Text2, &Text3, &Text4})
      FUZZ_REQUIRE(utf8::IsValid(*text));
    return Result;
  }
  bool ReadMemberCard(bool, std::string& CardNo, std::string& Password, std::string& ExpireDate,
                      std::string& GuestName, std::string& Score, int32_t) override {
    for (std::string* text : {&CardNo, &Password, &ExpireDate, &GuestName, &Score})
      *text = DeviceText(Choice++);
    return Result;
  }
  bool PrintMemberCard(std::string CardNo, std::string PrintText) override {
    FUZZ_REQUIRE(utf8::IsValid(CardNo) && utf8::IsValid(PrintText));
    return Result;
  }
  bool Result = true;
  uint8_t Choice = 0;
};

class TFakePolice : public TBasePolice {
 public:
  const TGuest* GetGuest() override { return HasGuest ? &Guest : nullptr; }
  bool HasGuest = true;
  TGuest Guest;
};

// An answer's bytes on the wire: one frame, ended by its one 0 byte, holding a well-formed
// document of valid text.
void RequireWellFormed(const std::string& bytes) {
  FUZZ_REQUIRE(!bytes.empty() && bytes.back() == '\0');
  const std::string_view document(bytes.data(), bytes.size() - 1);
  FUZZ_REQUIRE(document.find('\0') == std::string_view::npos);
  FUZZ_REQUIRE(utf8::IsValid(document));
  try {
    TRequestDocument{std::string(document)};
  } catch (const ERequestError&) {
    FUZZ_REQUIRE(false);
  }
}

// The encoder's status: mostly success, sometimes one of the others.
int32_t Status(FuzzedDataProvider& input) {
  const uint8_t byte = input.ConsumeIntegral<uint8_t>();
  return byte < 160 ? 0 : byte - 160;
}

// Card number texts as an encoder may hand them back.
std::string CardNoText(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 5)) {
    case 0:
      return "1A2B3C4D";
    case 1:
      return "FFFFFFFFFFFFFFFF";
    case 2:
      return "";
    case 3:
      return "XYZ";
    case 4:
      return std::string(NewICBufferSize, '0');
    default:
      return "10000000000000000";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The settings and the encoder's answers come from the input's end, the request from the
  // rest.
  FuzzedDataProvider input(data, size);
  TSysOption settings("");
  settings.DelayMinutes = input.ConsumeIntegral<int32_t>();
  settings.DelayMinutes2 = input.ConsumeIntegral<int32_t>();
  const uint8_t flags = input.ConsumeIntegral<uint8_t>();
  settings.UseNativeDoorlockDb = flags & 1;
  settings.SaveDoorlockRecord = flags & 2;
  TOption options("");
  options.Loss = flags & 4;
  const bool noDriver = flags & 8;
  const bool noStore = flags & 16;
  const bool busy = flags & 128;  // every operation waited too long: answered without a device
  TFakeHand hand;
  TFakeMember member;
  TFakePolice police;
  hand.Result = member.Result = police.HasGuest = !(flags & 32);
  hand.Choice = member.Choice = input.ConsumeIntegral<uint8_t>();
  police.Guest = {DeviceText(hand.Choice),
                  "2024-06-15 09:30:00",
                  "11",
                  "110101199001011234",
                  DeviceText(hand.Choice + 2),
                  "CHN",
                  (flags & 64) ? "x" : "1",
                  "",
                  "156",
                  "11",
                  DeviceText(hand.Choice + 2),
                  "1990-01-01"};
  Answers.IssueResult = Status(input);
  Answers.ReadResult = Status(input);
  Answers.CancelResult = Status(input);
  Answers.CardNo = CardNoText(input);
  // The present moment: some time between 1990 and 2110.
  const TDateTime now =
      IncMinute(EncodeDateTime({2024, 6, 15, 9, 30, 0, 250}),
                input.ConsumeIntegralInRange<int64_t>(-34LL * 525960, 86LL * 525960));
  const auto& make = kFrontEnds[input.ConsumeIntegralInRange<size_t>(0, std::size(kFrontEnds) - 1)];
  const std::string bytes = input.ConsumeRemainingBytesAsString();

  TVarnokMFDoorlock driver(FakeLibrary(), &options);
  auto backend = std::make_unique<TMemoryBackend>();
  TDoorlockRecordManager store(std::move(backend));
  TDeviceParts parts;
  parts.Doorlock.Driver = noDriver ? nullptr : &driver;
  parts.Doorlock.Store = noStore ? nullptr : &store;
  parts.Doorlock.Settings = &settings;
  parts.Doorlock.Clock = [now] { return now; };
  parts.Hand = noDriver ? nullptr : &hand;
  parts.Member = noDriver ? nullptr : &member;
  parts.Police = noDriver ? nullptr : &police;

  // The pipeline reads up to the 0 byte and decodes; invalid UTF-8 becomes the empty text.
  const std::string request =
      utf8::DecodeRequest(std::string_view(bytes).substr(0, bytes.find('\0')));
  TDevices devices(parts, busy);
  const TXmlReply reply = ServeOnce(*make(devices, settings), request);
  if (reply.Document) RequireWellFormed(AnswerBytes(*reply.Document));
  return 0;
}
