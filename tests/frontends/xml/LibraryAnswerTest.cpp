// What the hand-tag, member-card and police kinds answer for whatever their driver library
// hands back: bytes that are no text, a Chinese text cut by the end of its buffer, control
// characters, a write past the end of a buffer, a failed read that still fills its buffers.
// Each library is a fake whose output buffers are filled from a table, driven through the
// library driver and the kind's XML handler, as the program runs it.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "XmlServeSupport.h"
#include "device/DriverBuffer.h"
#include "frontends/xml/HandXml.h"
#include "frontends/xml/MemberXml.h"
#include "frontends/xml/PoliceXml.h"
#include "frontends/xml/ResponseFraming.h"
#include "kinds/hand/LibraryHandUnit.h"
#include "kinds/member/LibraryMemberUnit.h"
#include "kinds/police/LibraryPoliceUnit.h"
#include "text/CodePage.h"
#include "text/XmlChars.h"

namespace {

using Lines = std::vector<std::string>;

const std::string r = "\xEF\xBF\xBD";  // U+FFFD

// What the fake libraries return and write. Outputs[i] goes into the i-th output buffer of
// the call, byte for byte with no NUL added: a text of DriverBufferSize bytes fills its buffer,
// a longer one runs past its end.
struct TFakeLibrary {
  int32_t Result = 0;
  std::vector<std::string> Outputs;
};
TFakeLibrary Fake;

void Fill(char* buffer, std::size_t index) {
  if (index < Fake.Outputs.size())
    std::memcpy(buffer, Fake.Outputs[index].data(), Fake.Outputs[index].size());
}

int32_t DRIVER_CALL FakeNothing() {
  return 0;
}
int32_t DRIVER_CALL FakeTag(char* handNo) {
  Fill(handNo, 0);
  return Fake.Result;
}
int32_t DRIVER_CALL FakeWriteMember(const char*, const char*, const char*, const char*, int32_t) {
  return Fake.Result;
}
int32_t DRIVER_CALL FakeReadMember(int32_t, char* cardNo, char* password, char* expireDate,
                                   char* guestName, char* score, int32_t) {
  char* buffers[] = {cardNo, password, expireDate, guestName, score};
  for (std::size_t i = 0; i < std::size(buffers); ++i) Fill(buffers[i], i);
  return Fake.Result;
}
int32_t DRIVER_CALL FakePrintMember(const char*, const char*) {
  return Fake.Result;
}
int32_t DRIVER_CALL FakeGetGuest(char* b0, char* b1, char* b2, char* b3, char* b4, char* b5,
                                 char* b6, char* b7, char* b8, char* b9, char* b10, char* b11) {
  char* buffers[] = {b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11};
  for (std::size_t i = 0; i < std::size(buffers); ++i) Fill(buffers[i], i);
  return Fake.Result;
}

// The kinds' drivers over the fake libraries, for one test; each handler gets its kind's.
class LibraryAnswerTest : public ::testing::Test {
 protected:
  LibraryAnswerTest() {
    Fake = {};
    HandDevice.Log = MemberDevice.Log = PoliceDevice.Log = Log.File();
  }

  // The one answer of one request, checked for its frame and its well-formedness: well-formed
  // UTF-8 of XML 1.0 characters only (pugixml alone lets controls through), and a document.
  std::string Answer(TXmlKindService&& service, const std::string& request) {
    xmltest::TAnswerSink connection;
    connection.Log = Log.File();
    connection.Deliver(xmltest::ServeNow(service, request), service.FailedWrites());
    if (connection.Writes.size() != 1) {
      ADD_FAILURE() << "writes: " << connection.Writes.size();
      return {};
    }
    std::string document = connection.Writes[0];
    EXPECT_EQ(document.back(), '\0');
    document.pop_back();
    EXPECT_TRUE(xmlchars::IsXmlText(document)) << document;
    pugi::xml_document parsed;
    EXPECT_TRUE(parsed.load_buffer(document.data(), document.size(), pugi::parse_default,
                                   pugi::encoding_utf8))
        << document;
    return document;
  }

  std::string HandAnswer(const std::string& type) {
    return Answer(THandXml(HandDevice.Submit(), Log.File()), "<R type=\"" + type + "\"/>");
  }
  std::string MemberRead() {
    return Answer(TMemberXml(MemberDevice.Submit(), Log.File()),
                  "<R type=\"ReadMemberCard\"><a/><f>1</f></R>");
  }
  std::string PoliceAnswer() { return Answer(TPoliceXml(PoliceDevice.Submit(), Log.File()), "x"); }

  static THandFunctions HandFunctions() {
    THandFunctions f;
    f.OpenPort = f.Beep = f.ClosePort = FakeNothing;
    f.IssueHand = f.ReadHand = f.EraseHand = FakeTag;
    return f;
  }
  static TMemberFunctions MemberFunctions() {
    TMemberFunctions f;
    f.OpenPort = f.ClosePort = f.Beep = FakeNothing;
    f.WriteMemberCard = FakeWriteMember;
    f.ReadMemberCard = FakeReadMember;
    f.PrintMemberCard = FakePrintMember;
    return f;
  }
  static TPoliceFunctions PoliceFunctions() {
    TPoliceFunctions f;
    f.GetGuest = FakeGetGuest;
    return f;
  }

  testsupport::LogCapture Log;
  TLibraryHand Hand{HandFunctions(), {}, Log.File()};
  TLibraryMember Member{MemberFunctions(), {}, Log.File()};
  TLibraryPolice Police{PoliceFunctions(), {}, Log.File()};
  // Devices over the drivers, carrying each operation out at once.
  xmltest::TAtOnceDevice<THandOperation, THandOutcome> HandDevice{
      [this](const THandOperation& op) { return CarryOut(op, THandParts{&Hand}); }};
  xmltest::TAtOnceDevice<TMemberOperation, TMemberOutcome> MemberDevice{
      [this](const TMemberOperation& op) { return CarryOut(op, TMemberParts{&Member}); }};
  xmltest::TAtOnceDevice<TPoliceOperation, TPoliceOutcome> PoliceDevice{
      [this](const TPoliceOperation& op) { return CarryOut(op, TPoliceParts{&Police}); }};
};

std::string HandResponse(const std::string& code, const std::string& message,
                         const std::string& handNo) {
  return "<DoorResponse><RequestID></RequestID><ResultCode>" + code +
         "</ResultCode><ResultMessage>" + message + "</ResultMessage><HandNo>" + handNo +
         "</HandNo></DoorResponse>";
}

std::string MemberResponse(const std::string& code, const std::string& message,
                           const std::vector<std::string>& values = {"", "", "", "", ""}) {
  return "<DoorResponse><RequestID></RequestID><ResultCode>" + code +
         "</ResultCode><ResultMessage>" + message + "</ResultMessage><CardNo>" + values[0] +
         "</CardNo><ExpireDate>" + values[2] + "</ExpireDate><GuestName>" + values[3] +
         "</GuestName><Score>" + values[4] + "</Score><Password>" + values[1] +
         "</Password></DoorResponse>";
}

// The police answer for the twelve buffers as Guest() fills them, with these two in place.
std::string GuestResponse(const std::string& name, const std::string& nationality) {
  return "<PoliceResponse><Guest><RoomNo>0101</RoomNo><EnterTime>t</EnterTime>"
         "<IdCardTypeID>11</IdCardTypeID><IdCardNo>n</IdCardNo><Name>" +
         name + "</Name><Nationality>" + nationality +
         "</Nationality><GenderID>1</GenderID><SalutationID>2</SalutationID>"
         "<CountryCode>c</CountryCode><ProvinceCode>p</ProvinceCode><Address>a</Address>"
         "<Birthday>b</Birthday></Guest></PoliceResponse>";
}
std::vector<std::string> Guest(const std::string& name, const std::string& nationality = "CHN") {
  return {"0101", "t", "11", "n", name, nationality, "1", "2", "c", "p", "a", "b"};
}

// A Chinese text of 86 characters in UTF-8 (258 bytes) cut to fill one buffer: 85 whole
// characters and two bytes of the 86th.
std::string CutChinese() {
  std::string text;
  for (int i = 0; i < 86; ++i) text += "\xE5\xBC\xA0";  // 张
  return text.substr(0, DriverBufferSize);
}

// Every kind answers with well-formed XML 1.0 in UTF-8 whatever text the library handed back;
// the log keeps the text as the library gave it, controls and all.
TEST_F(LibraryAnswerTest, AnswersAreWellFormedWhateverTextTheLibraryHandsBack) {
  const std::string cut = CutChinese();
  const std::string cutAnswered = cut.substr(0, 255) + r;
  const struct {
    const char* name;
    std::string driverText;  // in the system code set
    std::string answered;    // as the answer carries it (escaped)
    std::string logged;      // as the log carries it
  } cases[] = {
      {"plain", "H0001", "H0001", "H0001"},
      {"markup", "<a&b>", "&lt;a&amp;b&gt;", "<a&b>"},
      {"bytes that are no UTF-8", "A\xFF\xD6\xD0Z", "A" + r + r + r + "Z", "A" + r + r + r + "Z"},
      {"a Chinese text cut by the buffer", cut, cutAnswered, cutAnswered},
      {"controls", "A\x01\x1B[2J\x7F\tZ", "A" + r + r + "[2J\x7F\tZ", "A\x01\x1B[2J\x7F\tZ"},
      {"U+FFFE", "A\xEF\xBF\xBEZ", "A" + r + "Z", "A\xEF\xBF\xBEZ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Log.Take();  // this case's lines only

    Fake.Outputs = {c.driverText};
    EXPECT_EQ(HandAnswer("ReadHand"), HandResponse("200", "读手牌卡成功", c.answered));
    const Lines handLines = Log.Take();
    ASSERT_GE(handLines.size(), 3u);
    EXPECT_EQ(handLines[2], "读手牌成功，卡号为：" + c.logged);

    Fake.Outputs = {"8001", "pw", "2030-12-31", c.driverText, "100"};
    EXPECT_EQ(MemberRead(),
              MemberResponse("200", "读卡成功", {"8001", "pw", "2030-12-31", c.answered, "100"}));
    Fake.Outputs = {c.driverText, "pw", "2030-12-31", "G", "100"};
    EXPECT_EQ(MemberRead(),
              MemberResponse("200", "读卡成功", {c.answered, "pw", "2030-12-31", "G", "100"}));
    EXPECT_EQ(Log.Take().back(), "读卡成功，卡号为：" + c.logged);

    Fake.Outputs = Guest(c.driverText);
    EXPECT_EQ(PoliceAnswer(), GuestResponse(c.answered, "CHN"));
    // The log shows the document as the handler built it, before it went on the wire.
    EXPECT_EQ(Log.Take().back(), "返回结果: \r\n" + GuestResponse(EscapeXml(c.logged), "CHN"));
  }
}

// A library that writes past the end of a buffer fails the operation, whichever buffer it
// overran: one line names the function, and the answer is the kind's failed one, carrying
// nothing the library wrote (before the guard, an overrun of the member's GuestName reached
// its Score and one of the police Name its Nationality).
TEST_F(LibraryAnswerTest, WritePastABufferIsAnsweredAsFailed) {
  const std::string full(DriverBufferSize, 'x');
  const std::string past = full + "SPILL";
  const std::string terminated = full + '\0';
  const std::string failedRead = MemberResponse("500", "读卡失败");
  const std::string noGuest = "<PoliceResponse></PoliceResponse>";
  const struct {
    const char* name;
    std::vector<std::string> outputs;
    std::function<std::string()> request;
    std::string answer;
    const char* function;
  } cases[] = {
      {"IssueHand",
       {terminated},
       [this] { return HandAnswer("IssueHand"); },
       HandResponse("500", "发手牌卡失败", ""),
       "IssueHand"},
      {"ReadHand",
       {past},
       [this] { return HandAnswer("ReadHand"); },
       HandResponse("500", "读手牌卡失败", ""),
       "ReadHand"},
      {"EraseHand",
       {past},
       [this] { return HandAnswer("EraseHand"); },
       HandResponse("500", "注销手牌失败 ", ""),
       "EraseHand"},
      {"member CardNo",
       {terminated, "pw", "d", "g", "1"},
       [this] { return MemberRead(); },
       failedRead,
       "ReadMemberCard"},
      {"member GuestName into Score",
       {"8001", "pw", "d", full + "999", "1"},
       [this] { return MemberRead(); },
       failedRead,
       "ReadMemberCard"},
      {"member Score",
       {"8001", "pw", "d", "g", past},
       [this] { return MemberRead(); },
       failedRead,
       "ReadMemberCard"},
      {"police Name into Nationality", Guest(full + "USA"), [this] { return PoliceAnswer(); },
       noGuest, "GetGuest"},
      {"police Birthday",
       [&] {
         std::vector<std::string> guest = Guest("Guest");
         guest[11] = past;
         return guest;
       }(),
       [this] { return PoliceAnswer(); }, noGuest, "GetGuest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Log.Take();  // this case's lines only
    Fake.Outputs = c.outputs;
    EXPECT_EQ(c.request(), c.answer);
    const Lines lines = Log.Take();
    const std::string overrun =
        std::string(c.function) + "写出超过了256字节的输出缓冲区，本次操作按失败处理";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), overrun), 1)
        << ::testing::PrintToString(lines);
  }

  // Texts that fill their buffers without a NUL stay inside them.
  Fake.Outputs = {full};
  EXPECT_EQ(HandAnswer("ReadHand"), HandResponse("200", "读手牌卡成功", full));
  Fake.Outputs = {full, full, full, full, full};
  EXPECT_EQ(MemberRead(), MemberResponse("200", "读卡成功", {full, full, full, full, full}));
  Fake.Outputs = Guest(full, full);
  EXPECT_EQ(PoliceAnswer(), GuestResponse(full, full));
}

// A read that fails sends none of the five values the library left in its buffers, and an
// issue that fails sends the number it left; the test window shows what came back either way.
TEST_F(LibraryAnswerTest, FailedOperationsSendOnlyWhatTheirKindSends) {
  Fake.Result = 3;
  Fake.Outputs = {"8001", "secret", "2030-12-31", "张三", "100"};
  EXPECT_EQ(MemberRead(), MemberResponse("500", "读卡失败"));
  std::string cardNo, password, expireDate, guestName, score;
  EXPECT_FALSE(Member.ReadMemberCard(false, cardNo, password, expireDate, guestName, score, -1));
  EXPECT_EQ(cardNo + "|" + password + "|" + expireDate + "|" + guestName + "|" + score,
            "8001|secret|2030-12-31|张三|100");

  Fake.Outputs = {"H7"};
  EXPECT_EQ(HandAnswer("IssueHand"), HandResponse("500", "发手牌卡失败", "H7"));
  EXPECT_EQ(HandAnswer("ReadHand"), HandResponse("500", "读手牌卡失败", ""));
  EXPECT_EQ(HandAnswer("EraseHand"), HandResponse("500", "注销手牌失败 ", ""));
  Fake.Outputs = Guest("Guest");
  EXPECT_EQ(PoliceAnswer(), "<PoliceResponse></PoliceResponse>");
}

}  // namespace
