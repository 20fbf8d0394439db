// Which host runs a driver library: the native host for a library of this platform, the
// Windows host of the library's machine under wine for a Windows library, and a start error
// naming what is missing when wine or the Windows host is not there.
#include "device/DriverHostCommand.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "library/SharedLibrary.h"

namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A file that starts as a Windows library built for `machine` (the PE header's machine field).
std::string PeFile(std::uint16_t machine) {
  std::string bytes(0x48, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[0x3c] = 0x40;  // where the PE header starts
  bytes.replace(0x40, 4, std::string("PE\0\0", 4));
  bytes[0x44] = static_cast<char>(machine & 0xff);
  bytes[0x45] = static_cast<char>(machine >> 8);
  return bytes;
}

TEST(DriverHostCommandTest, TheLibrarysHeaderTellsItsMachine) {
  const struct {
    const char* Name;
    std::string Bytes;
    TWindowsMachine Machine;
  } cases[] = {
      {"x86", PeFile(0x014c), TWindowsMachine::X86},
      {"x64", PeFile(0x8664), TWindowsMachine::X64},
      {"arm64", PeFile(0xaa64), TWindowsMachine::Other},
      {"an ELF library",
       "\x7f"
       "ELF\x02\x01\x01",
       TWindowsMachine::None},
      {"MZ with no PE header", "MZ" + std::string(0x46, '\0'), TWindowsMachine::None},
      {"empty", "", TWindowsMachine::None},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    testsupport::WriteFile(dir.path() / "library", c.Bytes);
    EXPECT_EQ(WindowsLibraryMachine((dir.path() / "library").string()), c.Machine);
  }
  EXPECT_EQ(WindowsLibraryMachine((dir.path() / "absent").string()), TWindowsMachine::None);
}

TEST(DriverHostCommandTest, AWindowsLibraryIsTakenOnlyWhereThePlatformsIsMissing) {
  EXPECT_EQ(WindowsLibraryName("libNewICdll.so"), "NewICdll.dll");
  EXPECT_EQ(WindowsLibraryName("HandTag.dll"), "HandTag.dll");

  testsupport::TempDir dir;
  const std::string own = (dir.path() / "libNewICdll.so").string();
  const std::string windows = (dir.path() / "NewICdll.dll").string();
  EXPECT_EQ(DriverLibraryFile(dir.path().string(), "libNewICdll.so", true), own);
  testsupport::WriteFile(windows, PeFile(0x014c));
  EXPECT_EQ(DriverLibraryFile(dir.path().string(), "libNewICdll.so", true), windows);
  EXPECT_EQ(DriverLibraryFile(dir.path().string(), "libNewICdll.so", false), own);
  testsupport::WriteFile(own, "");
  EXPECT_EQ(DriverLibraryFile(dir.path().string(), "libNewICdll.so", true), own);
}

TEST(DriverHostCommandTest, APathOnTheWineDriveThatHoldsTheFileSystem) {
  EXPECT_EQ(WinePath("/opt/hotel/门锁/NewICdll.dll"), "Z:\\opt\\hotel\\门锁\\NewICdll.dll");
  EXPECT_EQ(WinePath("/opt/./hotel/../x.dll"), "Z:\\opt\\x.dll");
}

// An installation: the hosts beside the program, a wine loader of each machine, the library.
class TWineInstall {
 public:
  TWineInstall() {
    for (const char* file : {"doorlock_driver_host32.exe", "doorlock_driver_host64.exe"})
      testsupport::WriteFile(Dir_.path() / file, "MZ");
    for (const char* loader : {"wine32", "wine64"}) {
      testsupport::WriteFile(Dir_.path() / loader, "#!/bin/sh\n");
      std::filesystem::permissions(Dir_.path() / loader, std::filesystem::perms::owner_all);
    }
    std::filesystem::create_directory(Dir_.path() / "库");
  }
  std::string Path(const std::string& name) const { return (Dir_.path() / name).string(); }
  std::string Library(std::uint16_t machine) const {
    testsupport::WriteFile(Path("库/NewICdll.dll"), PeFile(machine));
    return Path("库/NewICdll.dll");
  }
  TWineLoaders Loaders() const { return {{Path("wine32")}, {Path("absent"), Path("wine64")}}; }
  TDriverHostSetup Setup(const std::string& library, const TWineLoaders& loaders,
                         std::chrono::milliseconds wineStart = 60s) const {
    return DriverHostSetup(Dir_.path().string(), "encoder", library, "编码器库", 15s, wineStart,
                           loaders);
  }

 private:
  testsupport::TempDir Dir_;
};

TEST(DriverHostCommandTest, AWindowsLibraryRunsInTheWindowsHostOfItsMachineUnderWine) {
  TWineInstall install;
  const struct {
    const char* Name;
    std::uint16_t Machine;
    const char* Loader;
    const char* Host;
  } cases[] = {
      {"x86", 0x014c, "wine32", "doorlock_driver_host32.exe"},
      {"x64", 0x8664, "wine64", "doorlock_driver_host64.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string library = install.Library(c.Machine);
    TDriverHostSetup setup = install.Setup(library, install.Loaders());
    EXPECT_THAT(setup.Command, ElementsAre(install.Path(c.Loader), install.Path(c.Host), "encoder",
                                           WinePath(library), "编码器库"));
    EXPECT_THAT(setup.Environment,
                ElementsAre("WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="));
    // The library's own folder: a maker's library finds its settings and its DLLs there.
    EXPECT_EQ(setup.WorkingDirectory, install.Path("库"));
    EXPECT_EQ(setup.CallTimeout, 15s);
    EXPECT_EQ(setup.StartTimeout, 60s);
    EXPECT_EQ(setup.StartSetting, "[Driver] StartSeconds");
  }

  // The host starts in the library's folder: its path is absolute, wherever the program's
  // folder was given from.
  const std::string relative = std::filesystem::relative(install.Path("")).string();
  TDriverHostSetup fromRelative = DriverHostSetup(relative, "encoder", install.Library(0x8664),
                                                  "编码器库", 15s, 60s, install.Loaders());
  EXPECT_EQ(fromRelative.Command.at(1), install.Path("doorlock_driver_host64.exe"));

  // A library of this platform runs in the native host, in its folder as well; the paths it is
  // given are absolute, wherever the library and the program's folder were named from.
  const std::string native = install.Path("库/libNewICdll.so");
  testsupport::WriteFile(native,
                         "\x7f"
                         "ELF");
  TDriverHostSetup setup =
      DriverHostSetup(relative, "encoder", std::filesystem::relative(native).string(), "编码器库",
                      15s, 60s, install.Loaders());
  EXPECT_THAT(setup.Command,
              ElementsAre(install.Path("doorlock_driver_host"), "encoder", native, "编码器库"));
  EXPECT_EQ(setup.WorkingDirectory, install.Path("库"));
  EXPECT_TRUE(setup.Environment.empty());
  EXPECT_EQ(setup.StartTimeout, 0ms);
  EXPECT_EQ(setup.StartSetting, "[Driver] CallTimeout");
}

// A host under wine is allowed the start's setting to load its library, never less than a
// call's time; the setting that gave the time is the one a late start names.
TEST(DriverHostCommandTest, AHostUnderWineStartsWithinTheStartSettingOrACallsTime) {
  TWineInstall install;
  const std::string library = install.Library(0x014c);
  const struct {
    std::chrono::milliseconds WineStart;
    std::chrono::milliseconds StartTimeout;
    const char* Setting;
  } cases[] = {
      {180s, 180s, "[Driver] StartSeconds"},
      {1500ms, 15s, "[Driver] CallTimeout"},
      {15s, 15s, "[Driver] StartSeconds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.WineStart.count());
    TDriverHostSetup setup = install.Setup(library, install.Loaders(), c.WineStart);
    EXPECT_EQ(setup.StartTimeout, c.StartTimeout);
    EXPECT_EQ(setup.StartSetting, c.Setting);
  }
}

TEST(DriverHostCommandTest, WhatIsMissingForAWindowsLibraryEndsTheStartSayingHowToInstallIt) {
  TWineInstall install;
  std::filesystem::remove(install.Path("doorlock_driver_host64.exe"));
  const TWineLoaders noLoaders{{install.Path("absent")}, {install.Path("absent")}};
  const struct {
    const char* Name;
    std::uint16_t Machine;
    TWineLoaders Loaders;
    std::vector<std::string> Texts;
  } cases[] = {
      {"no 32-bit loader",
       0x014c,
       noLoaders,
       {"32 位 Windows 库", install.Path("absent"), "apt install wine wine32:i386"}},
      {"no 64-bit loader", 0x8664, noLoaders, {"64 位加载器", "apt install wine wine64"}},
      {"no 64-bit host",
       0x8664,
       install.Loaders(),
       {install.Path("doorlock_driver_host64.exe"), "mingw-w64"}},
      {"another machine", 0xaa64, install.Loaders(), {"无法运行"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string library = install.Library(c.Machine);
    try {
      install.Setup(library, c.Loaders);
      ADD_FAILURE() << "no error";
    } catch (const ELibraryError& error) {
      EXPECT_THAT(error.what(), HasSubstr("编码器库 " + library));
      for (const std::string& text : c.Texts) EXPECT_THAT(error.what(), HasSubstr(text));
    }
  }
}

}  // namespace
