// The library binding loading the simulated encoder, driven through the MF encoder driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "LogCapture.h"
#include "kinds/door/EncoderLibrary.h"
#include "kinds/door/VarnokMFDoorlockUnit.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The trailing zeros leave whole minutes, the precision of the D and O parts of the card data:
// At(2008, 7, 15, 14, 30) shows up there as 0807151430.
TDateTime At(int year, int month, int day, int hour, int minute) {
  return EncodeDateTime({year, month, day, hour, minute, 0, 0});
}

// A copy of the built simulator in a fresh directory, loaded and driven.
class EncoderSimTest : public ::testing::Test {
 protected:
  // The order is fixed: the copy must exist before Load, and Driver is built on the loaded
  // library's Functions(). The state file lies beside the copy, so each test begins without one
  // and can't see another test's state.
  EncoderSimTest() {
    fs::copy_file(fs::path(DOORLOCK_BIN_DIR) / NewICDLLFileName, Dir.path() / NewICDLLFileName);
    Library.emplace(TNewICDLL::Load(Dir.dir()));
    Driver.emplace(Library->Functions(), nullptr, std::string(), Log.File());
  }

  fs::path IniPath() const { return Dir.path() / "EncoderSim.ini"; }
  void WriteIni(const std::string& text) const { testsupport::WriteFile(IniPath(), text); }
  std::string Ini() const { return testsupport::ReadFile(IniPath()); }
  // Reads the file anew on each call, so it sees what the library has just written. A missing key
  // gives nullopt, while a key with nothing after the equals sign gives an empty string.
  std::optional<std::string> Value(const std::string& section, const std::string& key) const {
    return testsupport::IniValue(Ini(), section, key);
  }
  // Only the building varies between calls; the fixed rest lets tests compare the whole data
  // string.
  bool Issue(uint64_t& cardNo, const std::string& building = "00") {
    return Driver->IssueCard({{"R1", building, "01", "01", "Guest"},
                              At(2008, 7, 15, 14, 30),
                              At(2008, 7, 17, 12, 0),
                              false},
                             cardNo);
  }

  // Destruction runs from the bottom up: Driver goes before the Library whose functions it calls,
  // and Library before the directory it was loaded from. Keep this order when adding members.
  testsupport::LogCapture Log;
  testsupport::TempDir Dir;
  std::optional<TNewICDLL> Library;
  std::optional<TVarnokMFDoorlock> Driver;
};

TEST(NewICDLLLoadTest, MissingLibraryNamesTheFileAndTheLoadersReason) {
  testsupport::TempDir empty;
  const std::string file = empty.dir() + NewICDLLFileName;
  try {
    TNewICDLL::Load(empty.path().string());
    FAIL() << "loaded a library that is not there";
  } catch (const ENewICDLLError& e) {
    std::string message = e.what();
    EXPECT_NE(message.find(file), std::string::npos) << message;
    EXPECT_NE(message.find("No such file"), std::string::npos) << message;
  }
}

TEST_F(EncoderSimTest, WithoutAFileEverythingTakesItsDefault) {
  uint64_t cardNo = 0;
  ASSERT_TRUE(Issue(cardNo));
  EXPECT_EQ(cardNo, 0x1A2B3C4Du);
  EXPECT_EQ(Value("Card", "Data"), "T0|R00-01-01|S0|D0807151430|O0807171200|L1");
  EXPECT_EQ(Value("Counters", "Beeps"), "1");
}

TEST_F(EncoderSimTest, OpenPortAndClosePortKeepIsOpen) {
  EXPECT_TRUE(Driver->OpenPort());
  EXPECT_EQ(Value("Port", "IsOpen"), "1");
  EXPECT_TRUE(Driver->ClosePort());
  EXPECT_EQ(Value("Port", "IsOpen"), "0");

  WriteIni("[Port]\nOpenResult=5\nIsOpen=0\n");
  EXPECT_FALSE(Driver->OpenPort());
  EXPECT_EQ(Value("Port", "IsOpen"), "0");
  // Two lines for three calls: ClosePort logs nothing here. OpenResult 5 picks the second text and
  // leaves IsOpen at 0.
  EXPECT_EQ(Log.Lines(), (Lines{"端口打开成功", "端口打开失败授权错误"}));
}

// The documented file, comments and all, carries a card through issue, read and erase.
TEST_F(EncoderSimTest, IssueReadAndEraseOneCard) {
  WriteIni(
      "[Port]\n"
      "OpenResult=0     ; value that OpenPort returns (32-bit)\n"
      "IsOpen=0         ; written: 1 after an OpenPort that returned 0, 0 after ClosePort\n"
      "[Card]\n"
      "Present=1        ; 1 while a card lies on the encoder, 0 when none\n"
      "Number=00C0FFEE  ; the card number text handed back as it stands\n"
      "Data=            ; written: the card data string of the last successful IssueData\n"
      "[Result]\n"
      "IssueData=0      ; value each operation returns when not 0\n"
      "ReadData=0\n"
      "CancelCard=0\n"
      "[Timing]\n"
      "DelayMs=0        ; each IssueData, ReadData and CancelCard takes this long\n"
      "[Counters]\n"
      "Beeps=0          ; written: incremented by every BeepNow\n");
  const std::string data = "T0|R00-01-01|S0|D0807151430|O0807171200|L1";

  uint64_t issued = 0, read = 0;
  ASSERT_TRUE(Driver->OpenPort());
  ASSERT_TRUE(Issue(issued));
  EXPECT_EQ(issued, 0xC0FFEEu);
  // IniValue returns all that follows the equals sign, trailing comment included. The expected
  // text therefore joins value, original blanks and comment, which shows that the library swaps
  // the value and keeps the rest of the line.
  const std::string dataComment =
      "            ; written: the card data string of the last successful IssueData";
  EXPECT_EQ(Value("Card", "Data"), data + dataComment);
  ASSERT_TRUE(Driver->ReadCard(read));
  EXPECT_EQ(read, 0xC0FFEEu);
  ASSERT_TRUE(Driver->EraseCard());
  EXPECT_EQ(Value("Card", "Data"), dataComment);
  EXPECT_EQ(Value("Counters", "Beeps"), "3          ; written: incremented by every BeepNow");
  EXPECT_EQ(Value("Port", "IsOpen"),
            "1         ; written: 1 after an OpenPort that returned 0, 0 after ClosePort");

  // The driver logs the number in decimal: hexadecimal 00C0FFEE is 12648430. A successful read
  // logs two lines, first the content and then the number.
  EXPECT_EQ(Log.Lines(), (Lines{"端口打开成功", "发卡成功,卡号为:12648430", "读取卡片内容：" + data,
                                "读卡成功,卡号为:12648430", "注销卡成功"}));
  // Only the library and its state file: no temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir.path()), fs::directory_iterator()), 2);
}

TEST_F(EncoderSimTest, NoCardAndResultCodes) {
  WriteIni("[Card]\nPresent=0\nData=kept\n");
  // 42 is a marker: no failing call below may overwrite it.
  uint64_t cardNo = 42;
  EXPECT_FALSE(Issue(cardNo));
  EXPECT_FALSE(Driver->ReadCard(cardNo));
  EXPECT_FALSE(Driver->EraseCard());
  EXPECT_EQ(Value("Card", "Data"), "kept");

  // A [Result] value comes first, card or no card; only its low 8 bits are the status.
  WriteIni("[Card]\nPresent=0\n[Result]\nIssueData=260\nReadData=3\nCancelCard=7\n");
  // 260 is 256 + 4, so the status is 4 and the driver logs its text for 4; 3 and 7 fit in 8 bits
  // and stay as they are.
  EXPECT_FALSE(Issue(cardNo));
  EXPECT_FALSE(Driver->ReadCard(cardNo));
  EXPECT_FALSE(Driver->EraseCard());

  EXPECT_EQ(cardNo, 42u);
  EXPECT_EQ(Value("Counters", "Beeps"), std::nullopt);
  EXPECT_EQ(Log.Lines(), (Lines{"发卡失败无卡", "读卡失败无卡", "注销卡失败: 无卡",
                                "发卡失败串口通讯错误", "读卡失败密码错误", "注销卡失败: 新卡"}));
}

// A [Result] value whose low 8 bits are 0 is a success status: the operation does its work
// and returns that value, and the driver counts it as success.
TEST_F(EncoderSimTest, ResultWithZeroLowBitsDoesTheWork) {
  // 256, 512 and -256 differ as whole numbers but end in eight zero bits; a test against the full
  // value would take all three for failures.
  WriteIni("[Card]\nNumber=00C0FFEE\n[Result]\nIssueData=256\nReadData=512\nCancelCard=-256\n");
  uint64_t issued = 0, read = 0;
  ASSERT_TRUE(Issue(issued));
  EXPECT_EQ(issued, 0xC0FFEEu);
  EXPECT_EQ(Value("Card", "Data"), "T0|R00-01-01|S0|D0807151430|O0807171200|L1");
  ASSERT_TRUE(Driver->ReadCard(read));
  EXPECT_EQ(read, 0xC0FFEEu);
  ASSERT_TRUE(Driver->EraseCard());
  EXPECT_EQ(Value("Card", "Data"), "");
  EXPECT_EQ(Value("Counters", "Beeps"), "3");

  // The values themselves come back from the library.
  char cardNo[NewICBufferSize] = {};
  char content[NewICBufferSize] = {};
  // Called past the driver, which shows only success or failure, so that the full return values
  // can be compared.
  EXPECT_EQ(Library->Functions().IssueData("data", cardNo, 1), 256);
  EXPECT_EQ(Library->Functions().ReadData(content, cardNo, 1), 512);
  EXPECT_EQ(Library->Functions().CancelCard(content, 1), -256);

  // With no card the low 8 bits decide as before: no card.
  WriteIni("[Card]\nPresent=0\n[Result]\nIssueData=256\n");
  EXPECT_EQ(Library->Functions().IssueData("data", cardNo, 1), 1);
}

TEST_F(EncoderSimTest, FileThatCantBeReadGivesConfigurationErrorEverywhere) {
  // In turn: a line that is neither section nor pair, a key before any section, an unclosed
  // section name, then values that aren't whole decimal 32-bit numbers. 4294967296 is 2 to the
  // power 32, one more than 32 bits can hold. One bad value stops every operation, not just the
  // one that uses it.
  const std::string broken[] = {
      "garbage\n",
      "Present=1\n",
      "[Card\nPresent=1\n",
      "[Card]\nPresent=yes\n",
      "[Port]\nOpenResult=1.5\n",
      "[Port]\nOpenResult=4294967296\n",
      "[Timing]\nDelayMs=\n",
      "[Counters]\nBeeps=0x10\n",
      "[Result]\nIssueData=0\nReadData=0\nCancelCard=0 0\n",
  };
  for (const std::string& text : broken) {
    SCOPED_TRACE(text);
    testsupport::LogCapture log;
    Driver.emplace(Library->Functions(), nullptr, std::string(), log.File());
    WriteIni(text);
    uint64_t cardNo = 42;
    EXPECT_FALSE(Driver->OpenPort());
    EXPECT_FALSE(Issue(cardNo));
    EXPECT_FALSE(Driver->ReadCard(cardNo));
    EXPECT_FALSE(Driver->EraseCard());
    Driver->Beep();
    Driver->ClosePort();
    EXPECT_EQ(Ini(), text);
    // Six calls but four lines: Beep and ClosePort leave no trace in the log.
    EXPECT_EQ(log.Lines(), (Lines{"端口打开失败配置文件有误", "发卡失败配置文件有误",
                                  "读卡失败配置文件有误", "注销卡失败: 配置文件有误"}));
  }
}

TEST_F(EncoderSimTest, DataStringComesBackAsItWasWritten) {
  uint64_t cardNo = 0;
  // Outer blanks, a semicolon and quotes can all have a meaning in the state file, so the writer
  // must protect them and the reader undo that.
  ASSERT_TRUE(Issue(cardNo, " ;odd \"code\"; "));
  ASSERT_TRUE(Driver->ReadCard(cardNo));
  EXPECT_EQ(Log.Lines().at(1),
            "读取卡片内容：T0|R ;odd \"code\"; -01-01|S0|D0807151430|O0807171200|L1");

  // A line break can't be kept in the file: the encoder refuses the data.
  EXPECT_FALSE(Issue(cardNo, "a\nb"));
  EXPECT_EQ(Log.Lines().back(), "发卡失败数据错误");
}

TEST_F(EncoderSimTest, CardNumberTextIsHandedBackAsItStands) {
  WriteIni("[Card]\nNumber=FFFFFFFFFFFFFFFF\n");
  uint64_t cardNo = 0;
  ASSERT_TRUE(Driver->ReadCard(cardNo));
  EXPECT_EQ(cardNo, UINT64_MAX);

  WriteIni("[Card]\nNumber=\n");
  // An empty text is no number: the read fails and cardNo keeps the value of the read before.
  EXPECT_FALSE(Driver->ReadCard(cardNo));
  EXPECT_EQ(cardNo, UINT64_MAX);

  // A longer text fills the 256-byte buffer without a NUL and is cut there.
  WriteIni("[Card]\nNumber=" + std::string(255, '0') + "1A2B\n");
  ASSERT_TRUE(Driver->ReadCard(cardNo));
  // The buffer ends after 255 zeros and the 1, so the digits A2B are lost and the result is 1.
  EXPECT_EQ(cardNo, 1u);
}

}  // namespace
