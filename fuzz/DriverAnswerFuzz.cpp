// What a driver library hands back, any bytes of any length up to and past its buffer, run
// through each kind's library driver and XML front end as the program runs them, over a device
// that carries the operation out at once. Every answer must be one frame holding well-formed
// UTF-8 of XML 1.0 characters only (pugixml alone lets controls through, so the characters are
// checked first) that parses as the kind's document; a library that wrote past a buffer must
// get the kind's failed answer; and a value the library handed back must arrive as its text,
// with U+FFFD only where it held no character or one XML 1.0 forbids.
//
// Input: byte 0 bit 0 picks GBK over UTF-8 as the system code set; byte 1 the operation
// (kOperations); byte 2 the library's status (0 success, else failure); then per output
// buffer a two-byte length (little endian, taken modulo the buffer and its guard space) and
// that many bytes (repeated when the input runs out, "A" when it holds none). A length up to
// DriverBufferSize stays inside the buffer; a longer one writes past its end.
#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzDevice.h"
#include "device/DriverBuffer.h"
#include "frontends/xml/DoorlockXml.h"
#include "frontends/xml/HandXml.h"
#include "frontends/xml/MemberXml.h"
#include "frontends/xml/PoliceXml.h"
#include "frontends/xml/ResponseFraming.h"
#include "kinds/door/BaseDoorlockUnit.h"
#include "kinds/door/VarnokMFDoorlockUnit.h"
#include "kinds/door/store/DoorlockRecordManagerUnit.h"
#include "kinds/hand/LibraryHandUnit.h"
#include "kinds/member/LibraryMemberUnit.h"
#include "kinds/police/LibraryPoliceUnit.h"
#include "settings/SysOptionUnit.h"
#include "text/CodePage.h"
#include "text/XmlChars.h"

namespace {

constexpr std::size_t kWritable = DriverBufferSize + DriverBufferGuard;

// The output buffers of this run, in the order the library fills them.
struct TLibraryOutputs {
  std::vector<std::string> Bytes;  // what goes into each buffer, without a NUL of its own
  int32_t Status = 0;
  bool Overran = false;  // a write changed a byte past the end of its buffer
  std::size_t Used = 0;
};
TLibraryOutputs Outputs;

// Writes the next output into the buffer, noting whether it changed anything past its end.
void Fill(char* buffer) {
  if (Outputs.Used >= Outputs.Bytes.size()) return;
  const std::string& bytes = Outputs.Bytes[Outputs.Used++];
  for (std::size_t i = DriverBufferSize; i < bytes.size(); ++i)
    if (buffer[i] != bytes[i]) Outputs.Overran = true;
  std::memcpy(buffer, bytes.data(), bytes.size());
}

int32_t DRIVER_CALL Nothing() {
  return 0;
}
int32_t DRIVER_CALL IssueData(const char*, char* cardNo, int32_t) {
  Fill(cardNo);
  return Outputs.Status;
}
int32_t DRIVER_CALL ReadData(char* content, char* cardNo, int32_t) {
  Fill(content);
  Fill(cardNo);
  return Outputs.Status;
}
int32_t DRIVER_CALL CancelCard(char* buffer, int32_t) {
  Fill(buffer);
  return Outputs.Status;
}
int32_t DRIVER_CALL Tag(char* handNo) {
  Fill(handNo);
  return Outputs.Status;
}
int32_t DRIVER_CALL WriteMember(const char*, const char*, const char*, const char*, int32_t) {
  return Outputs.Status;
}
int32_t DRIVER_CALL ReadMember(int32_t, char* cardNo, char* password, char* expireDate,
                               char* guestName, char* score, int32_t) {
  for (char* buffer : {cardNo, password, expireDate, guestName, score}) Fill(buffer);
  return Outputs.Status;
}
int32_t DRIVER_CALL PrintMember(const char*, const char*) {
  return Outputs.Status;
}
int32_t DRIVER_CALL GetGuest(char* b0, char* b1, char* b2, char* b3, char* b4, char* b5, char* b6,
                             char* b7, char* b8, char* b9, char* b10, char* b11) {
  for (char* buffer : {b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11}) Fill(buffer);
  return Outputs.Status;
}

// The library's text of one output as the program reads it, then as an answer must carry it.
std::string Expected(const std::string& bytes) {
  const std::string_view text(bytes.data(),
                              strnlen(bytes.data(), std::min(bytes.size(), DriverBufferSize)));
  return xmlchars::ToXmlText(codepage::FromSystem(text));
}

// The kinds' drivers over the fake libraries, made once.
struct TDrivers {
  TDrivers()
      : Doorlock([] {
          TNewICFunctions f;
          f.OpenPort = f.ClosePort = f.BeepNow = Nothing;
          f.IssueData = IssueData;
          f.ReadData = ReadData;
          f.CancelCard = CancelCard;
          return f;
        }()),
        Hand([] {
          THandFunctions f;
          f.OpenPort = f.Beep = f.ClosePort = Nothing;
          f.IssueHand = f.ReadHand = f.EraseHand = Tag;
          return f;
        }()),
        Member([] {
          TMemberFunctions f;
          f.OpenPort = f.ClosePort = f.Beep = Nothing;
          f.WriteMemberCard = WriteMember;
          f.ReadMemberCard = ReadMember;
          f.PrintMemberCard = PrintMember;
          return f;
        }()),
        Police([] {
          TPoliceFunctions f;
          f.GetGuest = GetGuest;
          return f;
        }()) {}
  TVarnokMFDoorlock Doorlock;
  TLibraryHand Hand;
  TLibraryMember Member;
  TLibraryPolice Police;
};

// The kinds' devices over the drivers, each carrying an operation out at once; the door lock
// with `settings`.
struct TDevices {
  TDevices(TDrivers& drivers, const TSysOption& settings)
      : Settings(settings),
        Doorlock([&drivers, &settings](const TDoorlockOperation& op) {
          TDoorlockParts parts;
          parts.Driver = &drivers.Doorlock;
          parts.Settings = &settings;
          parts.Clock = [] { return EncodeDateTime({2024, 5, 1, 14, 0, 0}); };
          return CarryOut(op, parts);
        }),
        Hand([&drivers](const THandOperation& op) {
          return CarryOut(op, THandParts{&drivers.Hand});
        }),
        Member([&drivers](const TMemberOperation& op) {
          return CarryOut(op, TMemberParts{&drivers.Member});
        }),
        Police([&drivers](const TPoliceOperation& op) {
          return CarryOut(op, TPoliceParts{&drivers.Police});
        }) {}
  const TSysOption& Settings;
  TFuzzDevice<TDoorlockOperation, TDoorlockOutcome> Doorlock;
  TFuzzDevice<THandOperation, THandOutcome> Hand;
  TFuzzDevice<TMemberOperation, TMemberOutcome> Member;
  TFuzzDevice<TPoliceOperation, TPoliceOutcome> Police;
};

// One request of one kind: its front end, its document, how many buffers its library call
// fills, the elements that carry those buffers' texts (by buffer, empty: not sent), and
// whether its driver may end the request with an error (a GenderID that is no whole number).
struct TOperation {
  std::function<std::unique_ptr<TXmlKindService>(TDevices&)> FrontEnd;
  const char* Request;
  std::size_t Buffers;
  std::vector<const char*> Elements;
  bool MayRaise;
  bool Police = false;             // answers a PoliceResponse, failed when it holds no guest
  bool FailedKeepsValues = false;  // a failed answer still carries the values handed back
  int CardNoBuffer = -1;  // the buffer whose text must be a card number for a success; -1: none
};

const char* const kIssue =
    "<DoorRequest type=\"IssueCard\"><RequestID/><RegisterId>R1</RegisterId>"
    "<BuildingCode>00</BuildingCode><FloorCode>01</FloorCode><RoomCode>01</RoomCode>"
    "<GuestName>G</GuestName><CheckInDate>2024-05-01</CheckInDate>"
    "<CheckInTime>14:00:00</CheckInTime><CheckOutDate>2024-05-03</CheckOutDate>"
    "<CheckOutTime>12:00:00</CheckOutTime><IsCopy>0</IsCopy></DoorRequest>";

std::unique_ptr<TXmlKindService> DoorFrontEnd(TDevices& devices) {
  return std::make_unique<TDoorlockXml>(devices.Doorlock.Submit(), devices.Settings);
}
std::unique_ptr<TXmlKindService> HandFrontEnd(TDevices& devices) {
  return std::make_unique<THandXml>(devices.Hand.Submit());
}
std::unique_ptr<TXmlKindService> MemberFrontEnd(TDevices& devices) {
  return std::make_unique<TMemberXml>(devices.Member.Submit());
}
std::unique_ptr<TXmlKindService> PoliceFrontEnd(TDevices& devices) {
  return std::make_unique<TPoliceXml>(devices.Police.Submit());
}

const TOperation kOperations[] = {
    {DoorFrontEnd, kIssue, 1, {}, false},
    {DoorFrontEnd, "<R type=\"ReadCard\"/>", 2, {}, false, false, false, 1},
    {DoorFrontEnd, "<R type=\"EraseCard\"/>", 1, {}, false},
    {HandFrontEnd, "<R type=\"IssueHand\"/>", 1, {"HandNo"}, false, false, true},
    {HandFrontEnd, "<R type=\"ReadHand\"/>", 1, {"HandNo"}, false},
    {HandFrontEnd, "<R type=\"EraseHand\"/>", 1, {"HandNo"}, false},
    {MemberFrontEnd,
     "<R type=\"ReadMemberCard\"><a/><f>1</f></R>",
     5,
     {"CardNo", "Password", "ExpireDate", "GuestName", "Score"},
     false},
    {MemberFrontEnd, "<R type=\"WriteMemberCard\"><a/><n>8001</n><b/><c/><d/></R>", 0, {}, false},
    {MemberFrontEnd, "<R type=\"PrintMemberCard\"><a/><n>8001</n><t/></R>", 0, {}, false},
    {PoliceFrontEnd,
     "x",
     12,
     {"RoomNo", "EnterTime", "", "IdCardNo", "Name", "Nationality", "GenderID", "", "CountryCode",
      "ProvinceCode", "Address", "Birthday"},
     true,
     true},
};

// Reads the input front to back.
class TInput {
 public:
  TInput(const uint8_t* data, std::size_t size) : Data_(data), Size_(size) {}
  uint8_t Byte() { return Pos_ < Size_ ? Data_[Pos_++] : 0; }
  // `length` bytes, the input's rest repeated when it runs out.
  std::string Bytes(std::size_t length) {
    const std::size_t start = Pos_;
    const std::size_t available = std::min(length, Size_ - Pos_);
    Pos_ += available;
    std::string bytes(reinterpret_cast<const char*>(Data_ + start), available);
    if (bytes.empty() && length > 0) bytes = "A";
    while (bytes.size() < length) bytes += bytes.substr(0, length - bytes.size());
    return bytes;
  }

 private:
  const uint8_t* Data_;
  std::size_t Size_;
  std::size_t Pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TDrivers drivers;
  static const TSysOption settings("");
  static TDevices devices(drivers, settings);
  TInput input(data, size);
  codepage::SetSystemCodeSet((input.Byte() & 1) ? "GBK" : "UTF-8");
  const TOperation& operation = kOperations[input.Byte() % std::size(kOperations)];
  Outputs = {};
  Outputs.Status = input.Byte() < 128 ? 0 : 1;
  for (std::size_t i = 0; i < operation.Buffers; ++i) {
    const std::size_t low = input.Byte();
    const std::size_t length = (low | std::size_t{input.Byte()} << 8) % (kWritable + 1);
    Outputs.Bytes.push_back(input.Bytes(length));
  }

  const TXmlReply reply = ServeOnce(*operation.FrontEnd(devices), operation.Request);

  if (reply.Error) {
    // Only a value the driver must read as a number may end the request, and never after an
    // overrun (the values are then not read); it ends without an answer.
    FUZZ_REQUIRE(operation.MayRaise && !Outputs.Overran);
    return 0;
  }
  FUZZ_REQUIRE(reply.Document.has_value());
  const std::string frame = AnswerBytes(*reply.Document);
  FUZZ_REQUIRE(!frame.empty() && frame.back() == '\0');
  const std::string_view document(frame.data(), frame.size() - 1);
  FUZZ_REQUIRE(xmlchars::IsXmlText(document));  // also: no 0 byte inside
  pugi::xml_document parsed;
  // Values are read back exactly: blanks-only texts kept, line ends not normalised.
  const unsigned flags = (pugi::parse_default | pugi::parse_ws_pcdata) & ~pugi::parse_eol;
  FUZZ_REQUIRE(parsed.load_buffer(document.data(), document.size(), flags, pugi::encoding_utf8));
  const pugi::xml_node root = parsed.document_element();
  const bool police = operation.Police;
  FUZZ_REQUIRE(std::string_view(root.name()) == (police ? "PoliceResponse" : "DoorResponse"));

  // An overrun gets the kind's failed answer; a success the kind's own.
  const bool succeeded = police ? !root.child("Guest").empty()
                                : std::string_view(root.child_value("ResultCode")) == "200";
  bool numbered = true;
  if (operation.CardNoBuffer >= 0) {
    const std::string& bytes = Outputs.Bytes[static_cast<std::size_t>(operation.CardNoBuffer)];
    const std::string text = bytes.substr(0, std::min(bytes.find('\0'), DriverBufferSize));
    numbered = TVarnokMFDoorlock::CardNoFromHex(text).has_value();
  }
  FUZZ_REQUIRE(succeeded == (!Outputs.Overran && Outputs.Status == 0 && numbered));

  // Each value handed back arrives as its text; a failed answer carries none of them (but
  // the number of a tag that failed to issue), and none after an overrun.
  const bool valuesSent = succeeded || (operation.FailedKeepsValues && !Outputs.Overran);
  const pugi::xml_node values = police ? root.child("Guest") : root;
  for (std::size_t i = 0; i < operation.Elements.size() && !(police && !succeeded); ++i) {
    if (*operation.Elements[i] == '\0') continue;
    FUZZ_REQUIRE(std::string(values.child_value(operation.Elements[i])) ==
                 (valuesSent ? Expected(Outputs.Bytes[i]) : std::string()));
  }
  return 0;
}
