/*
 * Runs TIniFile against real files in a temporary directory: the fixture tests put raw bytes in
 * place, read or write through the class, then compare the value returned or the bytes left in the
 * file. Reading follows one rule: an entry that is absent or does not parse gives the caller's
 * default, while a text that is present but empty stays empty. Writing may touch a single entry
 * and must keep comments, order, line ends and encoding. The GBK fixture repeats this where the
 * file's bytes differ from the program's UTF-8. The last test looks up the running program's own
 * directory.
 */
#include "settings/IniFileUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "settings/AppPaths.h"
#include "text/CodePage.h"
#include "text/Errors.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// GoogleTest builds a new fixture for each test, so none sees another's file, and Option.ini is
// absent until the test calls Write.
class IniFileTest : public ::testing::Test {
 protected:
  // The name is joined on directly, so dir.dir() has to end in a slash.
  std::string Path() const { return dir.dir() + "Option.ini"; }
  // Gives a new TIniFile on each call, so a read after Write does not depend on what an earlier
  // object may have kept.
  TIniFile Ini() const { return TIniFile(Path()); }
  void Write(const std::string& bytes) const { WriteFile(Path(), bytes); }

  TempDir dir;
};

// One value in the file and what each reading makes of it.
struct IntCase {
  const char* line;  // the entry as it stands in [S]
  int def;
  int expected;
};

// The whole trimmed value must be a number: "12abc", "1.5" and "1 2" give the default, not their
// leading digits.
TEST_F(IniFileTest, IntegersParseAsWholeDecimalOrHexNumbers) {
  // 0x22B6 is 8192 + 512 + 176 + 6 = 8886. The first row's default is 8886 too, so the second,
  // with default 1, is the one that proves hex is parsed. Decimal must fit a signed 32-bit int, so
  // 2147483648 gives the default; hex may fill all 32 bits, so 0xFFFFFFFF reads as -1, and only a
  // 33rd bit is refused. The lowest int is spelled -2147483647 - 1 because the literal 2147483648
  // does not fit an int.
  const IntCase cases[] = {
      {"K=0x22B6", 8886, 8886},
      {"K=0X22b6", 1, 8886},
      {"K=abc", 8886, 8886},
      {"K=-15", 0, -15},
      {"K=+7", 0, 7},
      {"K=  42  ", 0, 42},
      {"K=12abc", 5, 5},
      {"K=1.5", 5, 5},
      {"K=", 5, 5},
      {"K=0x", 5, 5},
      {"K=0xG1", 5, 5},
      {"K=-", 5, 5},
      {"K=2147483647", 0, 2147483647},
      {"K=-2147483648", 0, -2147483647 - 1},
      {"K=2147483648", 5, 5},
      {"K=0xFFFFFFFF", 5, -1},
      {"K=0x100000000", 5, 5},
      {"K=1 2", 5, 5},
  };
  for (const IntCase& c : cases) {
    Write(std::string("[S]\r\n") + c.line + "\r\n");
    EXPECT_EQ(Ini().ReadInteger("S", "K", c.def), c.expected) << c.line;
  }
}

TEST_F(IniFileTest, BooleansReadAsIntegers) {
  struct BoolCase {
    const char* value;
    bool def;
    bool expected;
  };
  // Any nonzero number is true, -1 included. The word "true" is no number, so it follows the
  // default, which is why it stands here with both defaults.
  const BoolCase cases[] = {
      {"1", false, true},     {"2", false, true},   {"-1", false, true},    {"0", true, false},
      {"0x0", true, false},   {"true", true, true}, {"true", false, false}, {"word", true, true},
      {"word", false, false}, {"", true, true},
  };
  for (const BoolCase& c : cases) {
    Write(std::string("[S]\nB=") + c.value + "\n");
    EXPECT_EQ(Ini().ReadBool("S", "B", c.def), c.expected)
        << "value '" << c.value << "' default " << c.def;
  }
}

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesTheDefault) {
  // Nothing has been written yet, so these four calls meet a missing file, which must not raise.
  EXPECT_EQ(Ini().ReadString("S", "K", "def"), "def");
  EXPECT_EQ(Ini().ReadInteger("S", "K", 9), 9);
  EXPECT_TRUE(Ini().ReadBool("S", "K", true));
  EXPECT_FALSE(Ini().ValueExists("S", "K"));

  Write("[Other]\r\nK=1\r\nK2=x\r\n");
  EXPECT_EQ(Ini().ReadString("S", "K", "def"), "def");
  EXPECT_EQ(Ini().ReadString("Other", "K3", "def"), "def");
  EXPECT_FALSE(Ini().ValueExists("S", "K"));
  EXPECT_TRUE(Ini().ValueExists("Other", "K2"));
}

TEST_F(IniFileTest, NamesMatchWithoutRegardToCaseAndBlanksAreTrimmed) {
  // The commented-out port holds 1 and the live one 1234, so a reader that took comments for
  // entries would show up in the value. "Loose" stands before any header and belongs to no
  // section.
  Write(
      "; leading comment\r\n"
      "Loose=before any section\r\n"
      "  [ sysoption ]  \r\n"
      ";DoorlockPortNo=1\r\n"
      "  doorlockportno  =  \"1234\"  \r\n"
      "Empty=\r\n"
      "NoEquals\r\n"
      "[SYSOPTION]\r\n"
      "Later=second section of the same name\r\n");
  EXPECT_EQ(Ini().ReadString("SysOption", "DoorlockPortNo", ""), "1234");
  EXPECT_EQ(Ini().ReadString("SYSOPTION", "DOORLOCKPORTNO", ""), "1234");
  // An entry with nothing after "=" exists and reads as empty text, not as the default;
  // ReadInteger on such an entry does give the default.
  EXPECT_EQ(Ini().ReadString("SysOption", "Empty", "def"), "");
  EXPECT_TRUE(Ini().ValueExists("sysOption", "empty"));
  EXPECT_FALSE(Ini().ValueExists("SysOption", "NoEquals"));
  EXPECT_FALSE(Ini().ValueExists("SysOption", "Loose"));
  // The first section of a name is the one that counts.
  EXPECT_FALSE(Ini().ValueExists("SysOption", "Later"));
}

TEST_F(IniFileTest, KeysOfASectionInOrderEachOnce) {
  Write(
      "[A]\r\nX=1\r\n[rooms]\r\n; a comment\r\n1203 = 01-12-03\r\nno entry\r\nEC2=2\r\nec2=3\r\n"
      "[B]\r\nY=2\r\n");
  // EC2 and ec2 are one key, listed in its first spelling. The comment and the line without "="
  // are left out, and Y belongs to the next section.
  EXPECT_EQ(Ini().Keys("ROOMS"), (std::vector<std::string>{"1203", "EC2"}));
  EXPECT_TRUE(Ini().Keys("None").empty());
}

TEST_F(IniFileTest, OnePairOfMatchingQuotesAroundAValueIsDropped) {
  struct QuoteCase {
    const char* value;  // as it stands after "K="
    const char* expected;
  };
  // Outer blanks go before the quotes do, so blanks inside the quotes survive. Just one pair is
  // removed: ""x"" keeps its inner pair. A lone quote is not a pair with itself, and mixed or
  // one-sided quotes stay as they are.
  const QuoteCase cases[] = {
      {"\"COM3\"", "COM3"},
      {"'COM3'", "COM3"},
      {"  \" spaced \"  ", " spaced "},
      {"\"\"", ""},
      {"''", ""},
      {"\"a\"b\"", "a\"b"},
      {"\"\"x\"\"", "\"x\""},
      {"\"", "\""},
      {"'", "'"},
      {"\"COM3'", "\"COM3'"},
      {"\"COM3", "\"COM3"},
      {"COM3\"", "COM3\""},
      {"x\"y\"", "x\"y\""},
      {"'host=db user=a'", "host=db user=a"},
  };
  for (const QuoteCase& c : cases) {
    Write(std::string("[S]\r\nK=") + c.value + "\r\n");
    EXPECT_EQ(Ini().ReadString("S", "K", "def"), c.expected) << c.value;
  }
  // Numbers read through the same rule.
  Write("[S]\r\nPort=\"8887\"\r\nHex='0x22B6'\r\nOn=\"0\"\r\nHalf=\"8887\r\n");
  EXPECT_EQ(Ini().ReadInteger("S", "Port", 8886), 8887);
  EXPECT_EQ(Ini().ReadInteger("S", "Hex", 0), 8886);
  EXPECT_FALSE(Ini().ReadBool("S", "On", true));
  // The unmatched quote stays in the value, so it is no number and the default is returned.
  EXPECT_EQ(Ini().ReadInteger("S", "Half", 8886), 8886);
}

// The limit counts characters, not bytes: 中 takes three bytes in UTF-8, so 2047 of them are 6141
// bytes. A cut by bytes would end the text early and could split a character.
TEST_F(IniFileTest, ValuesAreCutAt2047Characters) {
  const std::string ascii(3000, 'a');
  std::string chinese;
  for (int i = 0; i < 2100; ++i) chinese += "中";
  Write("[S]\nA=" + ascii + "\nC=" + chinese + "\nExact=" + std::string(2047, 'x') + "\n");
  EXPECT_EQ(Ini().ReadString("S", "A", ""), std::string(2047, 'a'));
  EXPECT_EQ(Ini().ReadString("S", "C", ""), chinese.substr(0, 2047 * 3));
  EXPECT_EQ(Ini().ReadString("S", "Exact", ""), std::string(2047, 'x'));
}

TEST_F(IniFileTest, WriteChangesOneEntryAndKeepsEveryOtherLine) {
  Write(
      "; settings\r\n"
      "[SysOption]\r\n"
      "Password = old  \r\n"
      "ScanPortNo=1234\r\n"
      "\r\n"
      "; lock section\r\n"
      "[DoorlockOption]\r\n"
      "PortName=COM3\r\n");
  TIniFile ini(Path());
  // The entry is found whatever its case, but the file keeps its own spelling and the blanks
  // around "="; just the value and the blanks trailing it are replaced.
  ini.WriteString("sysoption", "PASSWORD", "new");
  EXPECT_EQ(ReadFile(Path()),
            "; settings\r\n"
            "[SysOption]\r\n"
            "Password = new\r\n"
            "ScanPortNo=1234\r\n"
            "\r\n"
            "; lock section\r\n"
            "[DoorlockOption]\r\n"
            "PortName=COM3\r\n");

  // A new key goes after the section's last entry, a new section at the end of the file.
  ini.WriteInteger("SysOption", "DoorlockPortNo", 8886);
  ini.WriteBool("DoorlockOption", "Loss", false);
  ini.WriteString("Database", "Engine", "sqlite");
  // DoorlockPortNo lands right after ScanPortNo, ahead of the blank line and the comment, which
  // are no entries and so stay next to the section they introduce. The Boolean is stored as 0, the
  // form ReadBool parses.
  EXPECT_EQ(ReadFile(Path()),
            "; settings\r\n"
            "[SysOption]\r\n"
            "Password = new\r\n"
            "ScanPortNo=1234\r\n"
            "DoorlockPortNo=8886\r\n"
            "\r\n"
            "; lock section\r\n"
            "[DoorlockOption]\r\n"
            "PortName=COM3\r\n"
            "Loss=0\r\n"
            "[Database]\r\n"
            "Engine=sqlite\r\n");
}

TEST_F(IniFileTest, WriteKeepsTheFilesLineEnds) {
  Write("[A]\nX=1\n[B]\nY=2");  // LF, and no line end at the very end
  TIniFile ini(Path());
  // Y=2 has no line end, so one must be supplied before Z=3 is added, or the two would run
  // together as "Y=2Z=3".
  ini.WriteString("B", "Z", "3");
  ini.WriteString("C", "W", "4");
  ini.WriteString("A", "X", "9");
  EXPECT_EQ(ReadFile(Path()), "[A]\nX=9\n[B]\nY=2\nZ=3\n[C]\nW=4\n");
}

// With no file there are no line ends to follow, so CRLF is used; the second write then extends
// the section the first one made.
TEST_F(IniFileTest, WriteCreatesAMissingFileWithCrlf) {
  TIniFile ini(Path());
  ini.WriteString("SysOption", "Password", "x");
  ini.WriteString("SysOption", "WriteLog", "1");
  EXPECT_EQ(ReadFile(Path()), "[SysOption]\r\nPassword=x\r\nWriteLog=1\r\n");
}

TEST_F(IniFileTest, WriteThatCannotWriteRaisesWithThePath) {
  const std::string missingDir = dir.dir() + "no-such-dir/Option.ini";
  const std::string aDirectory = dir.dir() + "adir";
  std::filesystem::create_directory(aDirectory);
  for (const std::string& path : {missingDir, aDirectory}) {
    // Constructed outside the try block: a path that can't be opened must raise from the write,
    // not from here.
    TIniFile ini(path);
    try {
      ini.WriteString("S", "K", "v");
      // ADD_FAILURE, unlike FAIL, does not leave the test, so the second path is still tried.
      ADD_FAILURE() << "no error for " << path;
    } catch (const EWriteError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
  }
}

TEST_F(IniFileTest, ReadOnlyFileRaisesAndKeepsItsContent) {
  Write("[S]\r\nK=1\r\n");
  std::filesystem::permissions(Path(), std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
  // File permissions do not bind root, so the test first tries to open the file itself. Append
  // mode matters: a plain ofstream would empty the file when it opens.
  if (std::ofstream(Path(), std::ios::app)) GTEST_SKIP() << "running with rights over every file";
  EXPECT_THROW(Ini().WriteString("S", "K", "2"), EWriteError);
  EXPECT_EQ(ReadFile(Path()), "[S]\r\nK=1\r\n");
}

// Texts are UTF-8 in the program and in the file's code set (here GBK) in the file.
class IniFileGbkTest : public IniFileTest {
 protected:
  // Hides the base's Ini, which is not virtual; tests on this fixture get the GBK reader, while
  // the inherited Write still puts down raw bytes.
  TIniFile Ini() const { return TIniFile(Path(), "GBK"); }
};

TEST_F(IniFileGbkTest, ChineseValuesAndNamesRoundTripThroughGbk) {
  TIniFile ini = Ini();
  ini.WriteString("DoorlockOption", "PmsServer", "中文服务器");
  ini.WriteString("酒店", "名称", "中文");
  const std::string bytes = ReadFile(Path());
  // D6 D0 CE C4 is 中文 in GBK. In PmsServer more characters follow it, so the next search, which
  // ends in CRLF, can match just the entry of the second section.
  EXPECT_NE(bytes.find("PmsServer=\xD6\xD0\xCE\xC4"), std::string::npos);
  EXPECT_NE(bytes.find("\xD6\xD0\xCE\xC4\r\n"), std::string::npos);
  // The literal is UTF-8 here, so finding it would mean text had reached the file unconverted.
  EXPECT_EQ(bytes.find("中文"), std::string::npos);
  EXPECT_EQ(ini.ReadString("doorlockoption", "pmsserver", ""), "中文服务器");
  EXPECT_EQ(ini.ReadString("酒店", "名称", ""), "中文");
}

// A file saved with a byte-order mark is read in its own encoding, whatever the system code
// page, and written back in it.
TEST_F(IniFileGbkTest, FilesWithAByteOrderMarkAreReadAndWrittenInTheirEncoding) {
  struct Marked {
    const char* encoding;  // iconv name
    std::string mark;
  };
  const Marked forms[] = {{"UTF-16LE", "\xFF\xFE"}, {"UTF-8", "\xEF\xBB\xBF"}};
  for (const Marked& form : forms) {
    SCOPED_TRACE(form.encoding);
    // Builds input and expected output alike. Naming UTF-16LE with its byte order keeps iconv from
    // adding a mark of its own, so the one put in front is the only one.
    const auto bytesOf = [&](const std::string& text) {
      return form.mark + codepage::Convert(text, "UTF-8", form.encoding);
    };
    Write(
        bytesOf("[SysOption]\r\nPassword=秘密\r\nDoorlockPortNo=\"8887\"\r\n"
                "[DoorlockOption]\r\nPortName=COM3\r\n[酒店]\r\n名称=中文\r\n"));
    TIniFile ini = Ini();
    EXPECT_EQ(ini.ReadString("SysOption", "Password", "def"), "秘密");
    EXPECT_EQ(ini.ReadInteger("SysOption", "DoorlockPortNo", 8886), 8887);
    EXPECT_EQ(ini.ReadString("DoorlockOption", "PortName", "COM1"), "COM3");
    EXPECT_EQ(ini.ReadString("酒店", "名称", ""), "中文");

    ini.WriteString("SysOption", "Password", "新密码");
    ini.WriteString("酒店", "地址", "北京");
    ini.WriteString("Database", "Connection", "x");
    // Comparing whole files shows that the mark is still there once and that the added key and
    // section are in the file's encoding, not in GBK.
    EXPECT_EQ(ReadFile(Path()),
              bytesOf("[SysOption]\r\nPassword=新密码\r\nDoorlockPortNo=\"8887\"\r\n"
                      "[DoorlockOption]\r\nPortName=COM3\r\n[酒店]\r\n名称=中文\r\n"
                      "地址=北京\r\n[Database]\r\nConnection=x\r\n"));
  }
}

TEST_F(IniFileGbkTest, TrailBytesOfDoubleByteNamesAreNoLetters) {
  // 丄 is 81 41 and 乤 is 81 61 in GBK: the same bytes but for the letter case of "A"/"a".
  Write("[S]\r\n\x81\x41=1\r\n");
  EXPECT_EQ(Ini().ReadInteger("S", "丄", 0), 1);
  // Folding case byte by byte would turn 41 into 61 and find this name; letters must be compared
  // by character.
  EXPECT_EQ(Ini().ReadInteger("S", "乤", 0), 0);
}

TEST(AppPathsTest, ExecutableDirectoryHoldsTheRunningProgram) {
  const std::string dir = ExecutableDirectory();
  // An assertion that stops the test, since back() on an empty string is undefined.
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  // Ties the test to its program's name: the executable must be called test_settings.
  EXPECT_TRUE(std::filesystem::exists(dir + "test_settings"));
}

}  // namespace
