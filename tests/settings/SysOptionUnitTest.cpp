#include "settings/SysOptionUnit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "TestSupport.h"
#include "settings/IniFileUnit.h"
#include "settings/PasswordHash.h"
#include "text/Errors.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The kinds' listening ports, as their rows name them.
const TPortKey kDoorlockPort{"DoorlockPortNo", 8886};
const TPortKey kHandPort{"HandPortNo", 8886};
const TPortKey kPolicePort{"PolicePortNo", 8885};
const TPortKey kMemberPort{"MemberPortNo", 8883};

class SysOptionUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The installation defaults, as the build writes them.
    WriteFile(dir.path() / "Install.ini",
              "; installation defaults\r\n[SysOption]\r\nPassword=" + InstallHash() + "\r\n");
  }

  // One hash for the whole suite: hashing is deliberately slow.
  static const std::string& InstallHash() {
    static const std::string hash = HashPassword("mizdex");
    return hash;
  }

  std::string Path() const { return dir.dir() + "Option.ini"; }
  TSysOption Loaded() const {
    TSysOption option(Path(), {kDoorlockPort, kHandPort, kPolicePort, kMemberPort});
    option.Load();
    return option;
  }

  TempDir dir;
};

TEST_F(SysOptionUnitTest, NoSettingsFileGivesTheDefaults) {
  const TSysOption o = Loaded();
  EXPECT_EQ(o.FileName, Path());
  EXPECT_EQ(o.Port(kDoorlockPort), 8886);
  EXPECT_EQ(o.Port(kHandPort), 8886);
  EXPECT_EQ(o.Port(kPolicePort), 8885);
  EXPECT_EQ(o.Port(kMemberPort), 8883);
  EXPECT_TRUE(o.WriteLog);
  EXPECT_FALSE(o.NewLogEachDay);
  EXPECT_EQ(o.KeepLogDays, 0);
  EXPECT_EQ(o.QueueTimeout, 15);
  EXPECT_EQ(o.ListenAddress, "");
  EXPECT_EQ(o.AllowedClients, "");
  EXPECT_EQ(o.RequestIdleSeconds, 30);
  EXPECT_EQ(o.MaxConnectionsPerClient, 64);
  EXPECT_EQ(o.DelayMinutes, 0);
  EXPECT_EQ(o.DelayMinutes2, 0);
  EXPECT_FALSE(o.UseNativeDoorlockDb);
  EXPECT_FALSE(o.SaveDoorlockRecord);
  EXPECT_FALSE(o.AutoReadDoorCard);
  EXPECT_EQ(o.PmsServer, "127.0.0.1");
  EXPECT_EQ(o.PmsServerPort, 9873);
  // The password is the installation's default, from Install.ini.
  EXPECT_EQ(o.Password, InstallHash());
  EXPECT_TRUE(PasswordMatches(o.Password, "mizdex"));
  EXPECT_FALSE(PasswordMatches(o.Password, "MIZDEX"));
}

TEST_F(SysOptionUnitTest, WithoutInstallIniNoPasswordIsSetAndNothingMatches) {
  std::filesystem::remove(dir.path() / "Install.ini");
  const TSysOption o = Loaded();
  EXPECT_EQ(o.Password, "");
  EXPECT_FALSE(PasswordMatches(o.Password, ""));
  EXPECT_FALSE(PasswordMatches(o.Password, "mizdex"));
}

TEST_F(SysOptionUnitTest, ValuesReadByTheirTypes) {
  WriteFile(Path(),
            "[sysoption]\r\n"
            "DoorlockPortNo=0x22B6\r\n"
            "HandPortNo=abc\r\n"
            "PolicePortNo=9001\r\n"
            "MemberPortNo=9002\r\n"
            "WriteLog=word\r\n"
            "QueueTimeout=4\r\n"
            "NewLogEachDay=1\r\n"
            "KeepLogDays=90\r\n"
            "ListenAddress=192.168.1.5\r\n"
            "AllowedClients= 192.168.1.20, 10.0.0.0/24 \r\n"
            "RequestIdleSeconds=0\r\n"
            "MaxConnectionsPerClient=2\r\n"
            "[DOORLOCKOPTION]\r\n"
            "DelayMinutes=-15\r\n"
            "DelayMinutes2=30\r\n"
            "UseNativeDoorlockDb=2\r\n"
            "SaveDoorlockRecord=word\r\n"
            "PmsServer=db01\r\n");
  const TSysOption o = Loaded();
  EXPECT_EQ(o.Port(kDoorlockPort), 8886);
  EXPECT_EQ(o.Port(kHandPort), 8886);
  EXPECT_EQ(o.Port(kPolicePort), 9001);
  EXPECT_EQ(o.Port(kMemberPort), 9002);
  EXPECT_TRUE(o.WriteLog);
  EXPECT_EQ(o.QueueTimeout, 4);
  EXPECT_TRUE(o.NewLogEachDay);
  EXPECT_EQ(o.KeepLogDays, 90);
  EXPECT_EQ(o.ListenAddress, "192.168.1.5");
  EXPECT_EQ(o.AllowedClients, "192.168.1.20, 10.0.0.0/24");
  EXPECT_EQ(o.RequestIdleSeconds, 0);
  EXPECT_EQ(o.MaxConnectionsPerClient, 2);
  EXPECT_EQ(o.DelayMinutes, -15);
  EXPECT_EQ(o.DelayMinutes2, 30);
  EXPECT_TRUE(o.UseNativeDoorlockDb);
  EXPECT_FALSE(o.SaveDoorlockRecord);
  EXPECT_EQ(o.PmsServer, "db01");

  WriteFile(Path(), "[SysOption]\nWriteLog=0\n[DoorlockOption]\nUseNativeDoorlockDb=word\n");
  EXPECT_FALSE(Loaded().WriteLog);
  EXPECT_FALSE(Loaded().UseNativeDoorlockDb);
}

TEST_F(SysOptionUnitTest, SaveWritesItsKeysAndKeepsEverythingElse) {
  WriteFile(Path(),
            "; front desk settings\r\n"
            "[SysOption]\r\n"
            "Password=secret\r\n"
            "DoorlockPortNo=8886\r\n"
            "PolicePortNo=7777\r\n"
            "ScanPortNo=1234\r\n"
            "Language=zh\r\n"
            "[DoorlockOption]\r\n"
            "PortName=COM3\r\n"
            "Loss=0\r\n"
            "; carried keys\r\n"
            "AutoReadDoorCard=1\r\n"
            "PmsServer=db01\r\n"
            "PmsServerPort=7000\r\n"
            "[Database]\r\n"
            "Engine=sqlite\r\n");
  TSysOption o = Loaded();
  ASSERT_EQ(o.Port(kPolicePort), 7777);
  o.Save();

  const TIniFile ini(Path());
  EXPECT_EQ(ini.ReadInteger("SysOption", "ScanPortNo", 0), 1234);
  EXPECT_EQ(ini.ReadInteger("DoorlockOption", "AutoReadDoorCard", 0), 1);
  EXPECT_EQ(ini.ReadString("DoorlockOption", "PmsServer", ""), "db01");
  EXPECT_EQ(ini.ReadInteger("DoorlockOption", "PmsServerPort", 0), 7000);
  // PolicePortNo is written from its own field, not from another port.
  EXPECT_EQ(ini.ReadInteger("SysOption", "PolicePortNo", 0), 7777);
  EXPECT_EQ(ini.ReadString("SysOption", "Language", ""), "zh");
  EXPECT_EQ(ini.ReadString("DoorlockOption", "PortName", ""), "COM3");
  EXPECT_EQ(ini.ReadString("DoorlockOption", "Loss", ""), "0");
  EXPECT_EQ(ini.ReadString("Database", "Engine", ""), "sqlite");
  // Every key of the table is there (the ports named to the settings), integers in decimal and
  // Booleans as 1 or 0; a port key that was not named (ScanPortNo) is kept as it was.
  EXPECT_EQ(ini.ReadString("SysOption", "HandPortNo", ""), "8886");
  EXPECT_EQ(ini.ReadString("SysOption", "MemberPortNo", ""), "8883");
  EXPECT_EQ(ini.ReadString("SysOption", "WriteLog", ""), "1");
  EXPECT_EQ(ini.ReadString("DoorlockOption", "DelayMinutes", ""), "0");
  EXPECT_EQ(ini.ReadString("DoorlockOption", "DelayMinutes2", ""), "0");
  EXPECT_EQ(ini.ReadString("DoorlockOption", "UseNativeDoorlockDb", ""), "0");
  EXPECT_EQ(ini.ReadString("DoorlockOption", "SaveDoorlockRecord", ""), "0");

  const std::string bytes = ReadFile(Path());
  EXPECT_TRUE(bytes.starts_with("; front desk settings\r\n[SysOption]\r\n"));
  EXPECT_NE(bytes.find("\r\n; carried keys\r\n"), std::string::npos);
  EXPECT_EQ(bytes.find("secret"), std::string::npos);
  // Saved and loaded again, every field reads back as it was.
  const TSysOption again = Loaded();
  EXPECT_EQ(again.Port(kPolicePort), 7777);
  EXPECT_EQ(again.Password, o.Password);
  EXPECT_EQ(again.PmsServer, "db01");
}

// The ports are read and saved by the keys named to the settings (a run names its kind's):
// a key's case in the file does not matter, a port set under another key joins them, and a
// key never named is neither read nor written.
TEST_F(SysOptionUnitTest, PortsAreReadAndSavedByTheirKeys) {
  WriteFile(Path(), "[SysOption]\r\nhandportno=9000\r\nPolicePortNo=7777\r\n");
  TSysOption o(Path(), {kHandPort});
  o.Load();
  EXPECT_EQ(o.Port(kHandPort), 9000);
  EXPECT_EQ(o.Port(kPolicePort), 7777);
  o.SetPort(kHandPort, 9100);
  o.SetPort(kMemberPort, 9200);
  EXPECT_EQ(o.Port(kMemberPort), 9200);
  o.Save();

  const TIniFile ini(Path());
  EXPECT_EQ(ini.ReadString("SysOption", "HandPortNo", ""), "9100");
  EXPECT_EQ(ini.ReadString("SysOption", "MemberPortNo", ""), "9200");
  EXPECT_EQ(ini.ReadString("SysOption", "PolicePortNo", ""), "7777");
  // Every port key of the file is written, the kinds' that are not running and ScanPortNo
  // included; a kind's key of its own comes after them.
  EXPECT_EQ(ini.ReadString("SysOption", "DoorlockPortNo", "absent"), "8886");
  EXPECT_EQ(ini.ReadString("SysOption", "ScanPortNo", "absent"), "8881");

  const TPortKey further{"ScalePortNo", 8870};
  TSysOption withFurther(Path(), {further});
  withFurther.Load();
  EXPECT_EQ(withFurther.Port(further), 8870);
  withFurther.Save();
  const std::string text = ReadFile(Path());
  EXPECT_LT(text.find("ScanPortNo"), text.find("ScalePortNo=8870"));
}

TEST_F(SysOptionUnitTest, ClearPasswordIsAcceptedAndHashedBySave) {
  WriteFile(Path(), "[SysOption]\r\nPassword=Front Desk 1\r\n");
  TSysOption o = Loaded();
  EXPECT_EQ(o.Password, "Front Desk 1");
  EXPECT_TRUE(PasswordMatches(o.Password, "Front Desk 1"));
  EXPECT_FALSE(PasswordMatches(o.Password, "front desk 1"));

  o.Save();
  EXPECT_TRUE(IsPasswordHash(o.Password));
  const std::string stored = TIniFile(Path()).ReadString("SysOption", "Password", "");
  EXPECT_EQ(stored, o.Password);
  EXPECT_TRUE(PasswordMatches(stored, "Front Desk 1"));
  EXPECT_EQ(ReadFile(Path()).find("Front Desk 1"), std::string::npos);

  // A hash already in memory is written as it is, not hashed again.
  o.Save();
  EXPECT_EQ(TIniFile(Path()).ReadString("SysOption", "Password", ""), stored);
}

// A blank Password= written by hand is the empty clear password, not a lock-out; a save
// writes its hash.
TEST_F(SysOptionUnitTest, BlankPasswordEntryIsTheEmptyClearPassword) {
  WriteFile(Path(), "[SysOption]\r\nPassword=\r\nDelayMinutes=3\r\n");
  TSysOption o = Loaded();
  EXPECT_TRUE(PasswordMatches(o.Password, ""));
  EXPECT_FALSE(PasswordMatches(o.Password, "mizdex"));

  o.Save();
  const std::string stored = TIniFile(Path()).ReadString("SysOption", "Password", "");
  EXPECT_TRUE(IsPasswordHash(stored));
  EXPECT_TRUE(PasswordMatches(stored, ""));
}

// The installation's default password is in use until the settings file holds one: a blank
// entry is one of its own, and so is a password a save stored.
TEST_F(SysOptionUnitTest, TellsWhileTheDefaultPasswordIsInUse) {
  EXPECT_TRUE(Loaded().UsesDefaultPassword());
  WriteFile(Path(), "[SysOption]\r\nPassword=\r\n");
  EXPECT_FALSE(Loaded().UsesDefaultPassword());

  WriteFile(Path(), "[SysOption]\r\nDelayMinutes=3\r\n");
  TSysOption o = Loaded();
  ASSERT_TRUE(o.UsesDefaultPassword());
  o.Password = "Front Desk 2";
  o.Save();
  EXPECT_FALSE(o.UsesDefaultPassword());
  EXPECT_FALSE(Loaded().UsesDefaultPassword());
}

TEST_F(SysOptionUnitTest, SaveThatCannotWriteRaisesAndKeepsTheFields) {
  const std::string path = dir.dir() + "missing/Option.ini";
  TSysOption o(path);
  o.Load();
  o.DelayMinutes = 5;
  try {
    o.Save();
    FAIL() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
  }
  EXPECT_EQ(o.DelayMinutes, 5);
}

// [Driver] StartSeconds: a host's start under wine, in seconds as CallTimeout's are; a value that
// is no positive number of seconds ends the start naming the key, unless no host is started, and
// so does one written that the watchdog would not wait for (a host is started again during a
// request).
TEST_F(SysOptionUnitTest, StartSecondsIsAPositiveNumberOfSeconds) {
  const struct {
    const char* lines;
    int ms;             // as read; 0: no number
    const char* error;  // empty: accepted
  } cases[] = {
      {"", 60000, ""},
      {"[Driver]\nStartSeconds=\n", 60000, ""},
      {"[Driver]\nStartSeconds= 100 \n", 100000, ""},
      {"[Driver]\nStartSeconds=90.5\n", 90500, ""},
      {"[Driver]\nStartSeconds=0.0004\n", 1, ""},
      {"[Driver]\nStartSeconds=0\n", 0, "Option.ini [Driver] StartSeconds=0: must be a positive"},
      {"[Driver]\nStartSeconds=-5\n", 0, "Option.ini [Driver] StartSeconds=-5: must be"},
      {"[Driver]\nStartSeconds=90s\n", 0, "Option.ini [Driver] StartSeconds=90s: must be"},
      {"[Driver]\nStartSeconds=1,5\n", 0, "Option.ini [Driver] StartSeconds=1,5: must be"},
      {"[Driver]\nStartSeconds=86401\n", 0, "Option.ini [Driver] StartSeconds=86401: must be"},
      {"[Driver]\nStartSeconds=nan\n", 0, "Option.ini [Driver] StartSeconds=nan: must be"},
      {"[Driver]\nHost=inline\nStartSeconds=abc\n", 0, ""},
      {"[Driver]\nStartSeconds=119.5\n", 119500, ""},
      {"[Driver]\nStartSeconds=120\n", 120000,
       "Option.ini [Driver] StartSeconds=120: must be less than [SysOption] "
       "WatchdogBusySeconds=120 (a host started again during a request would have the whole "
       "service restarted before its library is loaded)"},
      {"[Driver]\nStartSeconds=180\n[SysOption]\nWatchdogBusySeconds=200\n", 180000, ""},
      // The default allowance is held to no watchdog limit: a lowered WatchdogBusySeconds stands.
      {"[SysOption]\nWatchdogBusySeconds=30\n", 60000, ""},
      {"[Driver]\nHost=inline\nStartSeconds=500\n", 500000, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    WriteFile(Path(), c.lines);
    const TSysOption o = Loaded();
    EXPECT_EQ(o.DriverStartTimeoutMs, c.ms);
    std::string error;
    try {
      CheckDriverStartSeconds(o);
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
    EXPECT_EQ(error.empty(), std::string(c.error).empty());
  }
}

// A library call in a driver host must be given up before the watchdog would restart the
// whole service for it: CallTimeout at or above WatchdogBusySeconds ends the start, naming both
// keys. Inline, no call is timed, and nothing is refused.
TEST_F(SysOptionUnitTest, CallTimeoutMustEndBeforeTheWatchdogBites) {
  const struct {
    const char* lines;
    const char* error;  // empty: accepted
  } cases[] = {
      {"", ""},
      {"[Driver]\nCallTimeout=119.999\n", ""},
      {"[Driver]\nCallTimeout=120\n",
       "Option.ini [Driver] CallTimeout=120: must be less than [SysOption] "
       "WatchdogBusySeconds=120 (a library call that hangs would have the whole service "
       "restarted before it is given up)"},
      {"[Driver]\nCallTimeout=300\n[SysOption]\nWatchdogBusySeconds=400\n", ""},
      {"[SysOption]\nWatchdogBusySeconds=15\n",
       "Option.ini [Driver] CallTimeout=15: must be less than [SysOption] WatchdogBusySeconds=15"},
      {"[SysOption]\nWatchdogBusySeconds=10\n[Driver]\nCallTimeout=10.25\n",
       "Option.ini [Driver] CallTimeout=10.25: must be less than [SysOption] "
       "WatchdogBusySeconds=10"},
      // Below 1, the watchdog allows 1 s.
      {"[SysOption]\nWatchdogBusySeconds=0\n[Driver]\nCallTimeout=0.5\n", ""},
      {"[SysOption]\nWatchdogBusySeconds=0\n[Driver]\nCallTimeout=1\n",
       "Option.ini [Driver] CallTimeout=1: must be less than [SysOption] WatchdogBusySeconds=0"},
      {"[Driver]\nHost=inline\nCallTimeout=300\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    WriteFile(Path(), c.lines);
    std::string error;
    try {
      CheckCallTimeoutWithinWatchdog(Loaded());
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
    EXPECT_EQ(error.empty(), std::string(c.error).empty());
  }
}

}  // namespace
