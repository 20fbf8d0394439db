// The member-card library binding loading the simulated member-card device, driven through
// the library driver.
#include <gtest/gtest.h>

#include <optional>

#include "SimTestSupport.h"
#include "kinds/member/LibraryMemberUnit.h"
#include "kinds/member/MemberDLL.h"
#include "text/CodePage.h"

namespace {

class MemberSimTest : public ::testing::Test {
 protected:
  MemberSimTest() {
    // Load searches Dir, so the library must be installed there first; Driver then works on its
    // functions and, declared last, is destroyed first.
    Dir.Install(MemberDLLFileName);
    Library.emplace(TMemberDLL::Load(Dir.Dir()));
    Driver.emplace(Library->Functions());
  }

  void WriteIni(const std::string& text) const { Dir.WriteIni("MemberSim.ini", text); }
  std::optional<std::string> Value(const std::string& section, const std::string& key) const {
    return Dir.Value("MemberSim.ini", section, key);
  }

  // The five outputs of one read.
  struct TRead {
    bool Ok;
    std::string CardNo, Password, ExpireDate, GuestName, Score;
  };
  TRead Read(bool readFlag, int32_t channel) {
    // All outputs start empty, so text found in them afterwards came from this call.
    TRead r{};
    r.Ok = Driver->ReadMemberCard(readFlag, r.CardNo, r.Password, r.ExpireDate, r.GuestName,
                                  r.Score, channel);
    return r;
  }

  kindstest::TSimDir Dir;
  std::optional<TMemberDLL> Library;
  std::optional<TLibraryMember> Driver;
};

TEST_F(MemberSimTest, ReadHandsBackTheCardAndKeepsFlagAndChannel) {
  TRead r = Read(true, -1);
  EXPECT_TRUE(r.Ok);
  // Joined by bars so that a value in the wrong output shows.
  EXPECT_EQ(r.CardNo + "|" + r.Password + "|" + r.ExpireDate + "|" + r.GuestName + "|" + r.Score,
            "8001|123456|2030-12-31|Member|100");
  EXPECT_EQ(Value("Last", "ReadFlag"), "1");
  EXPECT_EQ(Value("Last", "ReadChannel"), "-1");

  // A failing read hands back nothing.
  WriteIni("[Result]\nReadMemberCard=3\n");
  r = Read(false, 11);
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.CardNo + r.Password + r.ExpireDate + r.GuestName + r.Score, "");
  // Flag and channel are recorded even though the read failed.
  EXPECT_EQ(Value("Last", "ReadFlag"), "0");
  EXPECT_EQ(Value("Last", "ReadChannel"), "11");
}

// Write and print keep what they were given, line breaks and all, also when they fail.
TEST_F(MemberSimTest, WriteAndPrintKeepTheirInputs) {
  EXPECT_TRUE(Driver->WriteMemberCard("8001", "x", " y;z ", "a\\b", 11));
  EXPECT_EQ(Value("Last", "WriteCardNo"), "8001");
  EXPECT_EQ(Value("Last", "WriteText2"), "x");
  // Value returns the raw text of the file. Outer blanks and the semicolon make the writer put
  // quotes around the value; in the next check the single backslash is doubled so that it can't be
  // taken for the start of an escape.
  EXPECT_EQ(Value("Last", "WriteText3"), "\" y;z \"");
  EXPECT_EQ(Value("Last", "WriteText4"), "a\\\\b");
  EXPECT_EQ(Value("Last", "WriteChannel"), "11");

  EXPECT_TRUE(Driver->PrintMemberCard("88888888", "\r\n当前消费:100\r\n卡内余额:300"));
  EXPECT_EQ(Value("Last", "PrintCardNo"), "88888888");
  // Each line break is stored as an escape, which keeps the value on one line of the file; the
  // Chinese text passes through unchanged.
  EXPECT_EQ(Value("Last", "PrintText"), "\\r\\n当前消费:100\\r\\n卡内余额:300");

  WriteIni("[Result]\nWriteMemberCard=1\nPrintMemberCard=2\n");
  EXPECT_FALSE(Driver->WriteMemberCard("9", "", "", "", -1));
  EXPECT_FALSE(Driver->PrintMemberCard("10", "t"));
  // WriteIni has replaced the file, so these values come from the two failing calls.
  EXPECT_EQ(Value("Last", "WriteCardNo"), "9");
  EXPECT_EQ(Value("Last", "WriteChannel"), "-1");
  EXPECT_EQ(Value("Last", "PrintCardNo"), "10");
}

// Texts cross the library in the driver's code set.
TEST_F(MemberSimTest, TextsCrossInTheDriversCodeSet) {
  Driver.emplace(Library->Functions(), "GBK");
  const std::string name = "张三";
  // The file holds GBK bytes, four for this name against six in UTF-8. The driver must turn them
  // into UTF-8 on reading and back into GBK on writing.
  WriteIni("[Card]\nGuestName=" + codepage::Convert(name, "UTF-8", "GBK") + "\n");
  EXPECT_EQ(Read(false, -1).GuestName, name);
  EXPECT_TRUE(Driver->WriteMemberCard(name, "", "", "", -1));
  EXPECT_EQ(Value("Last", "WriteCardNo"), codepage::Convert(name, "UTF-8", "GBK"));
}

TEST_F(MemberSimTest, PortAndBeep) {
  EXPECT_TRUE(Driver->OpenPort());
  EXPECT_EQ(Value("Port", "IsOpen"), "1");
  Driver->Beep();
  EXPECT_EQ(Value("Counters", "Beeps"), "1");
  EXPECT_TRUE(Driver->ClosePort());
  EXPECT_EQ(Value("Port", "IsOpen"), "0");
  EXPECT_FALSE(Driver->CardPresent());

  WriteIni("[Port]\nIsOpen=open\n");
  // IsOpen is a value the library writes itself, yet text in it that isn't a number makes the
  // calls here fail and keeps the file unchanged.
  EXPECT_FALSE(Driver->OpenPort());
  EXPECT_FALSE(Read(true, -1).Ok);
  EXPECT_FALSE(Driver->PrintMemberCard("1", "t"));
  EXPECT_EQ(Dir.Ini("MemberSim.ini"), "[Port]\nIsOpen=open\n");
}

}  // namespace
