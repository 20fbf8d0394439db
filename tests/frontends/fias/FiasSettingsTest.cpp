/*
 * Writes ini texts to a temporary directory and checks what the settings reader makes of the
 * [FIAS], [FIASRooms] and [FIASKeyCoders] sections. A table of cases covers values that must end
 * the read with an exception naming section, key and value, mixed with a few that must be
 * accepted. A separate test covers texts that give no settings at all, and the fields filled from
 * a fuller text.
 */
#include "frontends/fias/FiasSettings.h"

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"

namespace {

struct SettingsCase {
  std::string name;
  std::string ini;
  std::string error;  // a part of the start error; empty: read
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SettingsCase.
void PrintTo(const SettingsCase& c, std::ostream* os) {
  *os << c.name;
}

class FiasSettingsTest : public ::testing::Test {
 protected:
  std::optional<TFiasSettings> Read(const std::string& ini) {
    testsupport::WriteFile(dir.dir() + "Option.ini", ini);
    // The 2 is the number of encoders: the EC3=3 case expects the range "1 to 2" in its error.
    return ReadFiasSettings(dir.dir() + "Option.ini", 2);
  }
  // GoogleTest builds a new fixture for each case, so cases don't share an Option.ini.
  testsupport::TempDir dir;
};

class FiasSettingsValuesTest : public FiasSettingsTest,
                               public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(FiasSettingsValuesTest, BadValuesEndTheStartNamingTheKey) {
  // Accepted texts need their own branch: searching a message for an empty string succeeds at
  // position 0 and would prove nothing.
  if (GetParam().error.empty()) {
    EXPECT_NO_THROW(Read(GetParam().ini));
    return;
  }
  try {
    Read(GetParam().ini);
    // Without this line a bad value that is read without an exception would pass the test.
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    // Only a part has to match, so "[FIAS] Port=70000" leaves the rest of the message open.
    EXPECT_NE(std::string(e.what()).find(GetParam().error), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, FiasSettingsValuesTest,
    ::testing::Values(
        SettingsCase{"ServerRoleNeedsNoHost", "[FIAS]\nPort=5010\nRole=Server\n", ""},
        SettingsCase{"PortNoNumber", "[FIAS]\nPort=50x\nHost=h\n", "[FIAS] Port=50x: not a port"},
        SettingsCase{"PortTooLarge", "[FIAS]\nPort=70000\nHost=h\n", "[FIAS] Port=70000"},
        SettingsCase{"ClientWithoutHost", "[FIAS]\nPort=5010\n", "[FIAS] Host=: missing"},
        SettingsCase{"UnknownRole", "[FIAS]\nPort=5010\nRole=both\n", "[FIAS] Role=both"},
        SettingsCase{"UnknownCodePage", "[FIAS]\nPort=1\nHost=h\nCodePage=KLINGON\n",
                     "[FIAS] CodePage=KLINGON"},
        SettingsCase{"CodePageNotForRecords", "[FIAS]\nPort=1\nHost=h\nCodePage=UTF-16\n",
                     "[FIAS] CodePage=UTF-16"},
        SettingsCase{"LinkCheckUnderFive", "[FIAS]\nPort=1\nHost=h\nLinkCheckMinutes=4\n",
                     "[FIAS] LinkCheckMinutes=4: minutes, at least 5"},
        SettingsCase{"CheckoutTimeNoTime", "[FIAS]\nPort=1\nHost=h\nCheckoutTime=25:00\n",
                     "[FIAS] CheckoutTime=25:00"},
        SettingsCase{"UnknownLanguage", "[FIAS]\nPort=1\nHost=h\nLanguage=fr\n",
                     "[FIAS] Language=fr: en or zh"},
        SettingsCase{"ChineseOnACodePageWithoutIt",
                     "[FIAS]\nPort=1\nHost=h\nCodePage=CP1252\nLanguage=zh\n",
                     "[FIAS] Language=zh: the Chinese clear texts can't be written in CP1252"},
        SettingsCase{"ChineseOnGbk", "[FIAS]\nPort=1\nHost=h\nCodePage=GBK\nLanguage=zh\n", ""},
        SettingsCase{"RoomNotBuildingFloorRoom",
                     "[FIAS]\nPort=1\nHost=h\n[FIASRooms]\n1203=12-03\n", "[FIASRooms] 1203=12-03"},
        SettingsCase{"KeyCoderNoEncoder", "[FIAS]\nPort=1\nHost=h\n[FIASKeyCoders]\nEC3=3\n",
                     "[FIASKeyCoders] EC3=3: not an encoder of this service (1 to 2)"}),
    [](const auto& info) { return info.param.name; });

TEST_F(FiasSettingsTest, NoPortNoLinkAndTheValuesAsWritten) {
  EXPECT_FALSE(Read("[SysOption]\nDoorlockPortNo=8886\n").has_value());
  // A missing Port gives no settings even with a Host, while a Port without a Host is an error in
  // the table above.
  EXPECT_FALSE(Read("[FIAS]\nHost=10.0.0.5\n").has_value());
  const auto settings = Read(
      "[FIAS]\nPort=5010\nHost=10.0.0.5\nCodePage=GBK\nLinkCheckMinutes=7\nBuilding=02\n"
      "CheckoutTime=11:30\nLanguage=zh\n[FIASRooms]\n1203=01-12-03\nPH1 = 02-20-01\n"
      "[FIASKeyCoders]\nEC2=2\n");
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(settings->Port, 5010);
  EXPECT_EQ(settings->Host, "10.0.0.5");
  // The text has no Role key, so this checks the default.
  EXPECT_EQ(settings->Role, TFiasSettings::TRole::Client);
  EXPECT_EQ(settings->CodePage, "GBK");
  EXPECT_EQ(settings->LinkCheckMinutes, 7);
  EXPECT_EQ(settings->Building, "02");
  // Minutes since midnight: 11:30 gives 690.
  EXPECT_EQ(settings->CheckoutMinutes, 11 * 60 + 30);
  EXPECT_EQ(settings->Language, TFiasSettings::TLanguage::Chinese);
  ASSERT_EQ(settings->Rooms.size(), 2u);
  // The blanks around the equals sign belong to neither key nor value.
  EXPECT_EQ(settings->Rooms[1].first, "PH1");
  EXPECT_EQ(settings->Rooms[1].second, (TCardRoom{"02", "20", "01"}));
  ASSERT_EQ(settings->KeyCoders.size(), 1u);
  EXPECT_EQ(settings->KeyCoders[0], (std::pair<std::string, int>{"EC2", 2}));
}

}  // namespace
