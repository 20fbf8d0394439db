// The hand-tag library binding loading the simulated hand-tag encoder, driven through the
// library driver.
#include <gtest/gtest.h>

#include <optional>

#include "SimTestSupport.h"
#include "kinds/hand/HandDLL.h"
#include "kinds/hand/LibraryHandUnit.h"

namespace {

class HandSimTest : public ::testing::Test {
 protected:
  HandSimTest() {
    // Install has to come first, since Load looks in Dir, and Driver needs the functions of the
    // loaded library. The members are destroyed in the reverse order, the driver first.
    Dir.Install(HandDLLFileName);
    Library.emplace(THandDLL::Load(Dir.Dir()));
    Driver.emplace(Library->Functions());
  }

  void WriteIni(const std::string& text) const { Dir.WriteIni("HandSim.ini", text); }
  std::optional<std::string> Value(const std::string& section, const std::string& key) const {
    return Dir.Value("HandSim.ini", section, key);
  }

  kindstest::TSimDir Dir;
  std::optional<THandDLL> Library;
  std::optional<TLibraryHand> Driver;
};

TEST_F(HandSimTest, PortBeepAndTheDefaultTag) {
  EXPECT_TRUE(Driver->OpenPort());
  EXPECT_EQ(Value("Port", "IsOpen"), "1");
  Driver->Beep();
  Driver->Beep();
  EXPECT_EQ(Value("Counters", "Beeps"), "2");
  EXPECT_TRUE(Driver->ClosePort());
  EXPECT_EQ(Value("Port", "IsOpen"), "0");

  std::string handNo;
  // Still without a [Hand] section written by the test: the port and beep calls above only left
  // their own state, so the tag number is the default.
  EXPECT_TRUE(Driver->IssueHand(handNo));
  EXPECT_EQ(handNo, "0123");
  EXPECT_EQ(Value("Last", "Operation"), "IssueHand");
}

// Each operation returns its [Result] value; the number handed back follows the outcome,
// and the driver passes on whatever came back.
TEST_F(HandSimTest, ResultsAndNumbersPerOperation) {
  // Each ini text replaces the file, so the Operation under [Last] can only come from the call
  // under test, failed calls included. A failing call hands back FailedNumber, or nothing when
  // that key is absent.
  const struct {
    const char* ini;
    bool (TLibraryHand::*operation)(std::string&);
    const char* name;
    bool ok;
    const char* handNo;
  } cases[] = {
      {"[Hand]\nNumber=H-7\n", &TLibraryHand::ReadHand, "ReadHand", true, "H-7"},
      {"[Hand]\nNumber=\n", &TLibraryHand::EraseHand, "EraseHand", true, ""},
      {"[Hand]\nFailedNumber=0456\n[Result]\nIssueHand=5\n", &TLibraryHand::IssueHand, "IssueHand",
       false, "0456"},
      {"[Result]\nReadHand=-1\n", &TLibraryHand::ReadHand, "ReadHand", false, ""},
      {"[Result]\nEraseHand=256\n", &TLibraryHand::EraseHand, "EraseHand", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    WriteIni(c.ini);
    std::string handNo;
    EXPECT_EQ(((*Driver).*c.operation)(handNo), c.ok);
    EXPECT_EQ(handNo, c.handNo);
    EXPECT_EQ(Value("Last", "Operation"), c.name);
  }
}

TEST_F(HandSimTest, FileThatCantBeReadFailsEverythingAndStaysAsItWas) {
  // Taken by value since the list holds plain literals, and each becomes a string of its own.
  for (const std::string text :
       {"garbage\n", "[Result]\nIssueHand=x\n", "[Counters]\nBeeps=1.5\n"}) {
    SCOPED_TRACE(text);
    WriteIni(text);
    std::string handNo;
    EXPECT_FALSE(Driver->OpenPort());
    EXPECT_FALSE(Driver->ClosePort());
    EXPECT_FALSE(Driver->IssueHand(handNo));
    EXPECT_FALSE(Driver->ReadHand(handNo));
    EXPECT_FALSE(Driver->EraseHand(handNo));
    // Neither call returns anything to check; the comparison of the file below covers them.
    Driver->Beep();
    Driver->ShowOptions();
    EXPECT_EQ(handNo, "");
    EXPECT_EQ(Dir.Ini("HandSim.ini"), text);
  }
}

}  // namespace
