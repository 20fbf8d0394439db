// The MF encoder driver over a fake encoder library.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

#include "LogCapture.h"
#include "kinds/door/CardTime.h"
#include "kinds/door/OptionUnit.h"
#include "kinds/door/VarnokMFDoorlockUnit.h"
#include "text/CodePage.h"
#include "text/Errors.h"

namespace {

using Lines = std::vector<std::string>;

// What the fake library returns and what it was handed.
struct TFakeEncoder {
  // The driver judges OpenResult by its whole value but the three card results by their low 8
  // bits, so 256 fails an open and passes an issue.
  int32_t OpenResult = 0, IssueResult = 0, ReadResult = 0, CancelResult = 0, CloseResult = 0;
  std::string CardNo = "1A2B";
  std::string Content = "content";
  std::string Scratch;  // what CancelCard writes into its buffer
  std::string IssuedData;
  std::vector<int32_t> Flags;
  // The fakes combine each check into this flag with "and", so one bad buffer keeps it false until
  // Fake is reset.
  bool BuffersFresh = true;  // every output buffer distinct and zero-filled on entry
  int ClosePorts = 0;
  int Beeps = 0;
};
// The library's functions are plain function pointers with no context argument, so what they
// return and record has to live in a global.
TFakeEncoder Fake;
// Where the fake library's beep is logged, among the driver's lines: the test's log.
const TLogFile* FakeLog = nullptr;

// Reads exactly NewICBufferSize bytes, so the driver must hand over at least that many, all
// cleared before the call.
bool Zeroed(const char* buffer) {
  return buffer != nullptr &&
         std::all_of(buffer, buffer + NewICBufferSize, [](char c) { return c == 0; });
}

// Writes the text into the buffer without a NUL of its own; a text longer than the buffer
// runs past its end, as a faulty library's would.
void Fill(char* buffer, const std::string& text) {
  std::memcpy(buffer, text.data(), text.size());
}

int32_t NEWIC_CALL FakeOpenPort() {
  return Fake.OpenResult;
}
int32_t NEWIC_CALL FakeClosePort() {
  ++Fake.ClosePorts;
  return Fake.CloseResult;
}
// The beep shows in the log, so its place among the driver's lines can be checked.
int32_t NEWIC_CALL FakeBeepNow() {
  ++Fake.Beeps;
  LogLine(FakeLog, "<beep>");
  return 0;
}
// The card number is filled in only when the low 8 bits of the result are 0. With 0x104 the buffer
// stays zeroed, as the low bits are 4.
int32_t NEWIC_CALL FakeIssueData(const char* data, char* cardNo, int32_t flag) {
  Fake.IssuedData = data;
  Fake.Flags.push_back(flag);
  Fake.BuffersFresh = Fake.BuffersFresh && Zeroed(cardNo);
  if ((Fake.IssueResult & 0xFF) == 0) Fill(cardNo, Fake.CardNo);
  return Fake.IssueResult;
}
int32_t NEWIC_CALL FakeReadData(char* content, char* cardNo, int32_t flag) {
  Fake.Flags.push_back(flag);
  // A read has two output buffers. If the driver passed one buffer for both, the card number would
  // overwrite the content, so the addresses are compared too.
  Fake.BuffersFresh = Fake.BuffersFresh && content != cardNo && Zeroed(content) && Zeroed(cardNo);
  if ((Fake.ReadResult & 0xFF) == 0) {
    Fill(content, Fake.Content);
    Fill(cardNo, Fake.CardNo);
  }
  return Fake.ReadResult;
}
int32_t NEWIC_CALL FakeCancelCard(char* buffer, int32_t flag) {
  Fake.Flags.push_back(flag);
  Fake.BuffersFresh = Fake.BuffersFresh && Zeroed(buffer);
  // Unlike the other two card calls, this one writes whatever the result is, so a test can overrun
  // the buffer by setting Scratch alone.
  Fill(buffer, Fake.Scratch);
  return Fake.CancelResult;
}

TNewICFunctions FakeFunctions() {
  TNewICFunctions f;
  f.OpenPort = FakeOpenPort;
  f.ClosePort = FakeClosePort;
  f.BeepNow = FakeBeepNow;
  f.IssueData = FakeIssueData;
  f.ReadData = FakeReadData;
  f.CancelCard = FakeCancelCard;
  return f;
}

TDateTime At(int year, int month, int day, int hour, int minute, int second = 0, int msec = 0) {
  return EncodeDateTime({year, month, day, hour, minute, second, msec});
}

class VarnokMFDoorlockTest : public ::testing::Test {
 protected:
  VarnokMFDoorlockTest() {
    // Fake outlives a test, so results and records of the one before would leak into this one
    // without the reset.
    Fake = {};
    FakeLog = Log.File();
  }
  // FakeLog points into the Log member. The destructor body runs before members are destroyed, so
  // the pointer is cleared while its target still exists.
  ~VarnokMFDoorlockTest() override { FakeLog = nullptr; }

  // Issues with fixed times. With the default fake card number 1A2B, a success gives 1*4096 +
  // 10*256 + 2*16 + 11 = 6699.
  bool Issue(uint64_t& cardNo, const std::string& building = "00", const std::string& floor = "01",
             const std::string& room = "01") {
    return Driver.IssueCard({{"R1", building, floor, room, "Guest"},
                             At(2008, 7, 15, 14, 30, 59),
                             At(2008, 7, 17, 12, 0),
                             false},
                            cardNo);
  }

  // Driver is built with pointers to Log's file and to Options, so both must be declared before
  // it: members are built in this order and destroyed in reverse.
  testsupport::LogCapture Log;
  TOption Options{"Option.ini"};
  TVarnokMFDoorlock Driver{FakeFunctions(), &Options, {}, Log.File()};
};

TEST_F(VarnokMFDoorlockTest, CardDataStringHandedToIssueData) {
  struct TCase {
    std::string Building, Floor, Room;
    TDateTime Start, End;
    bool Loss;
    std::string Expected;
  };
  // Times are written as two digits each of year, month, day, hour and minute: 2008-07-15 14:30:59
  // becomes 0807151430. Room texts go in as they are, so a "|" or "-" inside them is not escaped
  // and blanks are not trimmed. An end before the start is accepted as well.
  const TCase cases[] = {
      {"00", "01", "01", At(2008, 7, 15, 14, 30, 59), At(2008, 7, 17, 12, 0), true,
       "T0|R00-01-01|S0|D0807151430|O0807171200|L1"},
      {"00", "01", "01", At(2008, 7, 15, 14, 30), At(2008, 7, 17, 12, 0), false,
       "T0|R00-01-01|S0|D0807151430|O0807171200|L0"},
      {"", "01", "01", At(2008, 7, 15, 14, 30), At(2008, 7, 17, 12, 0), true,
       "T0|R-01-01|S0|D0807151430|O0807171200|L1"},
      {"A|B", "1-2", " 3 ", At(2008, 7, 15, 14, 30), At(2008, 7, 17, 12, 0), true,
       "T0|RA|B-1-2- 3 |S0|D0807151430|O0807171200|L1"},
      // Seconds and milliseconds are dropped, never rounded into the next minute.
      {"1", "2", "3", At(2099, 12, 31, 23, 59, 59, 999), At(2000, 1, 1, 0, 0), true,
       "T0|R1-2-3|S0|D9912312359|O0001010000|L1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expected);
    Options.Loss = c.Loss;
    uint64_t cardNo = 0;
    // The last field of the request is true here and false in the GBK test below, and the card
    // data says S0 in both.
    ASSERT_TRUE(Driver.IssueCard(
        {{"R1", c.Building, c.Floor, c.Room, "Guest"}, c.Start, c.End, true}, cardNo));
    EXPECT_EQ(Fake.IssuedData, c.Expected);
    // The static CardData, given the same values directly, must build the very string that
    // IssueCard handed to the library.
    EXPECT_EQ(TVarnokMFDoorlock::CardData(c.Building, c.Floor, c.Room, c.Start, c.End, c.Loss),
              c.Expected);
  }
  // One entry of 1 for each case: every issue made a single library call, with the flag set to 1.
  EXPECT_EQ(Fake.Flags, std::vector<int32_t>(std::size(cases), 1));
}

// Two-digit years: a time outside 2000 to 2099 would be written as one of another century.
TEST_F(VarnokMFDoorlockTest, TimesACardCannotCarryNeverReachTheLibrary) {
  const TDateTime good = At(2008, 7, 15, 14, 30);
  // The first two cases lie just outside the range on either side. The two IncMinute cases move
  // about 4083 years, which gives a negative year in one message and the year 6091 in the other. A
  // time of 0 is the date 1899-12-30.
  const struct {
    TDateTime Start, End;
    const char* Line;
  } cases[] = {
      {At(1999, 12, 31, 23, 59, 59, 999), good,
       "开始时间超出卡片年份范围(2000-2099):1999-12-31 23:59:59"},
      {good, At(2100, 1, 1, 0, 0), "结束时间超出卡片年份范围(2000-2099):2100-01-01 00:00:00"},
      {IncMinute(good, -2147483648LL), good,
       "开始时间超出卡片年份范围(2000-2099):-2075-06-23 12:22:00"},
      {good, IncMinute(good, 2147483647),
       "结束时间超出卡片年份范围(2000-2099):6091-08-07 16:37:00"},
      {0, good, "开始时间超出卡片年份范围(2000-2099):1899-12-30 00:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    Log.Take();  // this case's lines only
    Fake.IssuedData.clear();
    uint64_t cardNo = 42;
    // The exception has to come before the library call and before any change to the caller's
    // number: IssuedData, cleared above, stays empty and cardNo keeps its 42.
    EXPECT_THROW(Driver.IssueCard({{"R1", "00", "01", "01", "G"}, c.Start, c.End, false}, cardNo),
                 EConvertError);
    EXPECT_EQ(Log.Take(), Lines{c.Line});
    EXPECT_EQ(Fake.IssuedData, "");
    EXPECT_EQ(cardNo, 42u);
  }
  // Both ends of the range are included, down to the last millisecond of 2099.
  EXPECT_TRUE(CardCarries(At(2000, 1, 1, 0, 0)));
  EXPECT_TRUE(CardCarries(At(2099, 12, 31, 23, 59, 59, 999)));
  // Comparisons with NaN are false, so a check that merely rejects values below or above the
  // limits would let it pass. 1e300 days fits no integer type, so it must be refused before any
  // conversion to a day number.
  EXPECT_FALSE(CardCarries(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(CardCarries(1e300));
}

TEST_F(VarnokMFDoorlockTest, LossIsReadAtEachIssueAndDefaultsToTrueWithoutOptions) {
  uint64_t cardNo = 0;
  // The driver was built before this change and keeps a pointer to Options, so a new setting takes
  // effect at the next issue without a new driver.
  Options.Loss = false;
  ASSERT_TRUE(Issue(cardNo));
  EXPECT_TRUE(Fake.IssuedData.ends_with("|L0"));
  Options.Loss = true;
  ASSERT_TRUE(Issue(cardNo));
  EXPECT_TRUE(Fake.IssuedData.ends_with("|L1"));
  // This driver gets neither options nor a log file, and must still issue, with L1 in the data.
  TVarnokMFDoorlock withoutOptions(FakeFunctions());
  ASSERT_TRUE(withoutOptions.IssueCard({{"R1", "00", "01", "01", "Guest"},
                                        At(2008, 7, 15, 14, 30, 59),
                                        At(2008, 7, 17, 12, 0),
                                        false},
                                       cardNo));
  EXPECT_TRUE(Fake.IssuedData.ends_with("|L1"));
}

TEST_F(VarnokMFDoorlockTest, TextsCrossTheLibraryInItsCodeSet) {
  TVarnokMFDoorlock driver(FakeFunctions(), &Options, "GBK", Log.File());
  uint64_t cardNo = 0;
  bool issued = driver.IssueCard({{"R1", "东楼", "01", "01", "Guest"},
                                  At(2008, 7, 15, 14, 30, 59),
                                  At(2008, 7, 17, 12, 0),
                                  false},
                                 cardNo);
  std::string issuedData = Fake.IssuedData;
  // The fake hands over raw bytes, so the content has to be in GBK already. The driver converts it
  // back, and the log line below is compared as UTF-8.
  Fake.Content = codepage::Convert("房间内容", "UTF-8", "GBK");
  bool read = driver.ReadCard(cardNo);
  Lines lines = Log.Lines();

  ASSERT_TRUE(issued);
  ASSERT_TRUE(read);
  EXPECT_EQ(issuedData,
            codepage::Convert("T0|R东楼-01-01|S0|D0807151430|O0807171200|L1", "UTF-8", "GBK"));
  // Index 3 is the content line: the issue logs its beep and its result, then the read logs its
  // beep before the content.
  EXPECT_EQ(lines.at(3), "读取卡片内容：房间内容");
}

TEST(VarnokMFDoorlockStatusTextTest, TableOfCodes) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "成功"},     {1, "无卡"},         {2, "卡错误"},
      {3, "密码错误"}, {4, "串口通讯错误"}, {5, "授权错误"},
      {6, ""},         {7, "新卡"},         {8, ""},
      {9, ""},         {10, "数据错误"},    {11, "配置文件有误"},
      {12, ""},        {255, ""},           {256, ""},
      {-1, ""},        {INT32_MIN, ""},     {INT32_MAX, ""},
  };
  // StatusText looks at the whole value and masks nothing: 256 has no text here, although its low
  // 8 bits are 0. Codes without a text give an empty string.
  for (const auto& [code, text] : cases)
    EXPECT_EQ(TVarnokMFDoorlock::StatusText(code), text) << code;
}

// Each operation with one returned value: the result, the log lines in order, and a card
// number that only a success changes.
TEST_F(VarnokMFDoorlockTest, StatusRuleAndLogLinesOfEachOperation) {
  enum class TOp { Open, Issue, Read, Erase };
  struct TCase {
    TOp Op;
    int32_t Returned;
    bool Ok;
    Lines Expected;
  };
  const std::string issued = "发卡成功,卡号为:6699";
  // OpenPort succeeds on exactly 0. The card operations keep the low 8 bits first: 256, 512 and
  // 0xFFFFFF00 become 0 and succeed, 0x104 becomes 4 and is logged with that code's text, and -1
  // becomes 255, which has none. Issue and read beep before they log their result, erase after it.
  const TCase cases[] = {
      {TOp::Open, 0, true, {"端口打开成功"}},
      {TOp::Open, 4, false, {"端口打开失败串口通讯错误"}},
      {TOp::Open, 256, false, {"端口打开失败"}},
      {TOp::Open, -1, false, {"端口打开失败"}},
      {TOp::Issue, 0, true, {"<beep>", issued}},
      {TOp::Issue, 256, true, {"<beep>", issued}},
      {TOp::Issue, static_cast<int32_t>(0xFFFFFF00u), true, {"<beep>", issued}},
      {TOp::Issue, 1, false, {"发卡失败无卡"}},
      {TOp::Issue, 4, false, {"发卡失败串口通讯错误"}},
      {TOp::Issue, 0x104, false, {"发卡失败串口通讯错误"}},
      {TOp::Issue, 6, false, {"发卡失败"}},
      {TOp::Issue, 8, false, {"发卡失败"}},
      {TOp::Issue, 9, false, {"发卡失败"}},
      {TOp::Issue, 12, false, {"发卡失败"}},
      {TOp::Issue, -1, false, {"发卡失败"}},
      {TOp::Read, 0, true, {"<beep>", "读取卡片内容：content", "读卡成功,卡号为:6699"}},
      {TOp::Read, 256, true, {"<beep>", "读取卡片内容：content", "读卡成功,卡号为:6699"}},
      {TOp::Read, 1, false, {"读卡失败无卡"}},
      {TOp::Read, 11, false, {"读卡失败配置文件有误"}},
      {TOp::Erase, 0, true, {"注销卡成功", "<beep>"}},
      {TOp::Erase, 512, true, {"注销卡成功", "<beep>"}},
      {TOp::Erase, 1, false, {"注销卡失败: 无卡"}},
      {TOp::Erase, 9, false, {"注销卡失败: "}},
  };
  for (const TCase& c : cases) {
    Log.Take();  // this case's lines only
    Fake = {};
    // All four results get the same value, so the switch below alone decides which one matters.
    Fake.OpenResult = Fake.IssueResult = Fake.ReadResult = Fake.CancelResult = c.Returned;
    uint64_t cardNo = 42;
    bool ok = false;
    switch (c.Op) {
      case TOp::Open:
        ok = Driver.OpenPort();
        break;
      case TOp::Issue:
        ok = Issue(cardNo);
        break;
      case TOp::Read:
        ok = Driver.ReadCard(cardNo);
        break;
      case TOp::Erase:
        ok = Driver.EraseCard();
        break;
    }
    SCOPED_TRACE(::testing::Message()
                 << "op " << static_cast<int>(c.Op) << " returned " << c.Returned);
    EXPECT_EQ(ok, c.Ok);
    EXPECT_EQ(Log.Take(), c.Expected);
    // 42 is a value that no card here has. It must survive a failure, and also Open and Erase,
    // which are not given the variable.
    bool changesCardNo = c.Ok && (c.Op == TOp::Issue || c.Op == TOp::Read);
    EXPECT_EQ(cardNo, changesCardNo ? 6699u : 42u);
    EXPECT_TRUE(Fake.BuffersFresh);
    // An open passes no flag, and all_of is true for an empty list, so this check holds there as
    // well.
    EXPECT_TRUE(
        std::all_of(Fake.Flags.begin(), Fake.Flags.end(), [](int32_t f) { return f == 1; }));
  }
}

// Card numbers are unsigned 64-bit: sixteen digits with the top bit set stay positive.
TEST_F(VarnokMFDoorlockTest, HexadecimalCardNumbers) {
  // The limit is on the value, not on the number of digits: FFFFFFFFFFFFFFFF is the largest 64-bit
  // number, and the last text has more than sixteen digits but still gives 6699 because its
  // leading zeros count for nothing.
  const std::pair<std::string, const char*> valid[] = {
      {"1A2B", "6699"},
      {"1a2b", "6699"},
      {"0", "0"},
      {"7FFFFFFFFFFFFFFF", "9223372036854775807"},
      {"8000000000000000", "9223372036854775808"},
      {"FFFFFFFFFFFFFFFF", "18446744073709551615"},
      {"00000000000000000000001A2B", "6699"},
  };
  for (const auto& [text, number] : valid) {
    SCOPED_TRACE(text);
    Log.Take();  // this case's lines only
    Fake.CardNo = text;
    uint64_t issued = 0, read = 0;
    ASSERT_TRUE(Issue(issued));
    ASSERT_TRUE(Driver.ReadCard(read));
    EXPECT_EQ(std::to_string(issued), number);
    EXPECT_EQ(std::to_string(read), number);
    EXPECT_EQ(Log.Take(),
              (Lines{"<beep>", std::string("发卡成功,卡号为:") + number, "<beep>",
                     "读取卡片内容：content", std::string("读卡成功,卡号为:") + number}));
  }
}

// A number that is no hexadecimal number, its text logged: a written card opens the door all
// the same and is issued as card 0; a card only read is not read.
TEST_F(VarnokMFDoorlockTest, ACardNumberThatIsNoHexNumberIsLoggedWrittenAsZeroAndNotRead) {
  // Common C conversions such as strtoull accept leading blanks, a sign or a 0x prefix, so those
  // texts must be refused explicitly. 10000000000000000 is 2 to the power 64, one more than fits.
  // The last text consists of full-width digits, which are not ASCII.
  const std::string invalid[] = {
      "", "1A2G", " 1A2B", "1A2B ", "0x10", " 1A", "-1", "+1", "10000000000000000", "１２"};
  for (const std::string& text : invalid) {
    SCOPED_TRACE(text);
    Log.Take();  // this case's lines only
    Fake.CardNo = text;
    uint64_t cardNo = 42;
    EXPECT_TRUE(Issue(cardNo));
    EXPECT_EQ(cardNo, 0u);
    // The beep is still heard, because the library reported success. The number's text is looked
    // at after that.
    EXPECT_EQ(Log.Take(), (Lines{"<beep>", "已写卡,卡号无效:'" + text + "'"}));
    cardNo = 42;
    // The same bad number makes a read fail, but after the beep and the content line, and without
    // touching the caller's number.
    EXPECT_FALSE(Driver.ReadCard(cardNo));
    EXPECT_EQ(cardNo, 42u);
    EXPECT_EQ(Log.Take(),
              (Lines{"<beep>", "读取卡片内容：content", "读卡失败,卡号无效:'" + text + "'"}));
  }
}

// A library that writes past the end of a buffer (a text of 256 bytes and its NUL, or more)
// fails the operation: one line names the function, nothing it wrote is used, no beep.
TEST_F(VarnokMFDoorlockTest, WritePastTheBufferFailsTheOperation) {
  enum class TOp { Issue, Read, Erase };
  // Exactly fills a buffer of 256 bytes, so whatever a case appends to it lands past the end.
  const std::string full(NewICBufferSize, '1');
  const struct {
    TOp Op;
    std::string CardNo, Content, Scratch;
    const char* Function;
  } cases[] = {
      {TOp::Issue, full + '\0', "", "", "IssueData"},
      {TOp::Issue, full + "2345", "", "", "IssueData"},
      {TOp::Issue, full + std::string(DriverBufferGuard, '7'), "", "", "IssueData"},
      {TOp::Read, "1A2B", full + '\0', "", "ReadData"},
      {TOp::Read, full + "1A2B", "content", "", "ReadData"},
      {TOp::Erase, "", "", full + "x", "CancelCard"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Function << " " << c.CardNo.size() << " "
                                      << c.Content.size() << " " << c.Scratch.size());
    Log.Take();  // this case's lines only
    Fake = {};
    Fake.CardNo = c.CardNo;
    Fake.Content = c.Content;
    Fake.Scratch = c.Scratch;
    uint64_t cardNo = 42;
    const bool ok = c.Op == TOp::Issue  ? Issue(cardNo)
                    : c.Op == TOp::Read ? Driver.ReadCard(cardNo)
                                        : Driver.EraseCard();
    EXPECT_FALSE(ok);
    EXPECT_EQ(cardNo, 42u);
    // The fake returned 0, which alone would mean success and a beep. The buffers must therefore
    // be checked before the beep and before any text is used, and a read logs no content line.
    EXPECT_EQ(Fake.Beeps, 0);
    EXPECT_EQ(Log.Take(),
              Lines{std::string(c.Function) + "写出超过了256字节的输出缓冲区，本次操作按失败处理"});
  }
  // A text that fills the buffer without a NUL stays inside it.
  Fake = {};
  // 252 zeros and the four digits make exactly 256 bytes, the longest text that is still accepted,
  // with the value 6699.
  Fake.CardNo = std::string(NewICBufferSize - 4, '0') + "1A2B";
  Fake.Scratch = full;
  uint64_t cardNo = 0;
  EXPECT_TRUE(Issue(cardNo));
  EXPECT_EQ(cardNo, 6699u);
  EXPECT_TRUE(Driver.EraseCard());
}

TEST_F(VarnokMFDoorlockTest, OutputTextsWithoutNulTakeAll256Bytes) {
  // With no NUL in either buffer, the driver has to stop at the buffer's size. Searching for a
  // terminator would run on into the bytes behind it.
  Fake.Content = std::string(NewICBufferSize, 'x');
  Fake.CardNo = std::string(NewICBufferSize - 4, '0') + "1A2B";
  uint64_t cardNo = 0;
  ASSERT_TRUE(Driver.ReadCard(cardNo));
  EXPECT_EQ(cardNo, 6699u);
  EXPECT_EQ(Log.Lines().at(1), "读取卡片内容：" + std::string(NewICBufferSize, 'x'));
  EXPECT_TRUE(Fake.BuffersFresh);
}

TEST_F(VarnokMFDoorlockTest, ClosePortIsAlwaysTrueAndBeepSoundsTheBuzzer) {
  // A failing close is neither reported nor logged, so ClosePort gives the caller no way to learn
  // of it.
  Fake.CloseResult = 4;
  EXPECT_TRUE(Driver.ClosePort());
  EXPECT_EQ(Fake.ClosePorts, 1);
  // Checked before Beep is called, since the fake beep adds a line to this log.
  EXPECT_TRUE(Log.Lines().empty());
  Driver.Beep();
  EXPECT_EQ(Fake.Beeps, 1);
}

TEST_F(VarnokMFDoorlockTest, IssueAndReadBeepThroughTheVirtualSlot) {
  struct TQuietDoorlock : TVarnokMFDoorlock {
    using TVarnokMFDoorlock::TVarnokMFDoorlock;
    // Logs to the same file as the driver, so the place of the overridden beep shows among its
    // lines.
    void Beep() override { LogLine(FakeLog, "<own beep>"); }
  } driver(FakeFunctions(), nullptr, {}, Log.File());
  uint64_t cardNo = 0;
  ASSERT_TRUE(driver.IssueCard(
      {{"", "00", "01", "01", ""}, At(2008, 7, 15, 14, 30), At(2008, 7, 17, 12, 0), false},
      cardNo));
  ASSERT_TRUE(driver.ReadCard(cardNo));
  ASSERT_TRUE(driver.EraseCard());
  driver.Beep();
  // The library's own beep was not called once: the operations go through the virtual method, so
  // an override replaces the sound in all three of them.
  EXPECT_EQ(Fake.Beeps, 0);
  // The last two beeps belong to the erase and to the direct call of Beep.
  EXPECT_EQ(Log.Lines(),
            (Lines{"<own beep>", "发卡成功,卡号为:6699", "<own beep>", "读取卡片内容：content",
                   "读卡成功,卡号为:6699", "注销卡成功", "<own beep>", "<own beep>"}));
}

TEST_F(VarnokMFDoorlockTest, ShowOptionsCallsTheWindowHookWhenSet) {
  int shown = 0;
  Driver.OptionsWindow = [&shown] { ++shown; };
  Driver.ShowOptions();
  // With the hook cleared, ShowOptions must do nothing instead of calling it, so the count stays
  // at 1.
  Driver.OptionsWindow = nullptr;
  Driver.ShowOptions();
  EXPECT_EQ(shown, 1);
}

}  // namespace

// A read hands back the content it logs; a failed read hands back none.
TEST_F(VarnokMFDoorlockTest, ReadCardContentHandsBackWhatItLogs) {
  uint64_t cardNo = 0;
  // Starts with old text to show that a successful read replaces the content and does not append
  // to it.
  std::string content = "left over";
  ASSERT_TRUE(Driver.ReadCardContent(cardNo, content));
  EXPECT_EQ(content, "content");
  EXPECT_EQ(cardNo, 6699);
  EXPECT_EQ(Log.Lines().at(1), "读取卡片内容：content");
  Fake.ReadResult = 1;
  EXPECT_FALSE(Driver.ReadCardContent(cardNo, content));
  // A failed read clears the content from the read before, so a caller cannot take it for this
  // card's. The card number differs here: a failure leaves it as it was.
  EXPECT_EQ(content, "");
}
