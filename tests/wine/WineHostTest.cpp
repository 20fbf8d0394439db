// The Windows driver host under wine, started as the server starts it for a Windows library:
// the simulated encoder built as a Windows DLL of each machine, in a folder whose name the
// system's narrow code page may not hold, carries out the calls; a file that is no library of
// the kind ends the start with the loader's text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "WineSupport.h"
#include "device/DriverHost.h"
#include "device/DriverHostCommand.h"
#include "library/SharedLibrary.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class WineHostTest : public ::testing::TestWithParam<winetest::TMachine> {
 protected:
  void SetUp() override {
    if (std::string why = winetest::CantExecute(GetParam().Loader); !why.empty())
      GTEST_SKIP() << why;
    fs::create_directory(Folder_);
  }

  // A Windows DLL of the machine under test, as NewICdll.dll in the folder.
  std::string Library(const std::string& built = "NewICdll.dll") const {
    fs::copy_file(fs::path(DOORLOCK_WINDOWS_SIMS_DIR) / GetParam().Name / built,
                  Folder_ / "NewICdll.dll", fs::copy_options::overwrite_existing);
    return (Folder_ / "NewICdll.dll").string();
  }
  std::string Ini() const { return testsupport::ReadFile(Folder_ / "EncoderSim.ini"); }

  testsupport::TempDir Dir_;
  fs::path Folder_ = Dir_.path() / "编码器";
};

std::string Text(const std::string& buffer) {
  return buffer.substr(0, buffer.find('\0'));
}

TEST_P(WineHostTest, CarriesOutTheSimulatedEncodersCalls) {
  testsupport::WriteFile(Folder_ / "EncoderSim.ini", "[Card]\nNumber=1A2B3C4D\n");
  TDriverHost host(DriverHostSetup(DOORLOCK_BIN_DIR, "encoder", Library(), "编码器库", 15s, 60s));
  host.Start();
  EXPECT_THAT(host.SimulatedDevice(), HasSubstr("simulated encoder"));
  EXPECT_THAT(host.Functions(), ElementsAre("OpenPort", "ClosePort", "BeepNow", "IssueData",
                                            "ReadData", "CancelCard"));

  // The bytes of a GBK text cross as they are.
  const std::string data = "T0|R00-01-01|N\xd5\xc5\xc8\xfd";
  TDriverCallResult issue = host.Call("IssueData", {data, std::int32_t{1}});
  ASSERT_TRUE(issue.Returned) << issue.Failure;
  EXPECT_EQ(issue.Status, 0);
  EXPECT_EQ(Text(issue.Outputs.at(0)), "1A2B3C4D");
  // The library found its state file beside it, in a folder with a Chinese name.
  EXPECT_EQ(testsupport::IniValue(Ini(), "Card", "Data"), data);

  TDriverCallResult read = host.Call("ReadData", {std::int32_t{1}});
  ASSERT_TRUE(read.Returned) << read.Failure;
  ASSERT_EQ(read.Outputs.size(), 2u);
  EXPECT_EQ(Text(read.Outputs[0]), data);
  EXPECT_EQ(read.Outputs[0].size(), 256u);

  // A call the host can't make fails alone; the host carries on.
  EXPECT_THAT(host.Call("Reset").Failure, HasSubstr("no function Reset"));
  TDriverCallResult beep = host.Call("BeepNow");
  ASSERT_TRUE(beep.Returned) << beep.Failure;
  EXPECT_EQ(testsupport::IniValue(Ini(), "Counters", "Beeps"), "1");

  EXPECT_EQ(host.Stop(), "退出状态 0");
}

TEST_P(WineHostTest, AFileThatIsNoLibraryOfTheKindEndsTheStartWithTheLoadersText) {
  const struct {
    const char* Name;
    std::string Built;
    const char* Text;
  } cases[] = {
      {"another kind's library", "HandTag.dll", "中找不到函数 OpenPort"},
      {"a library that does not load", "", "无法加载编码器库"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string library = Library(c.Built.empty() ? "NewICdll.dll" : c.Built);
    if (c.Built.empty()) {
      // Its PE header and nothing after it.
      std::string bytes = testsupport::ReadFile(library);
      testsupport::WriteFile(library, bytes.substr(0, 512));
    }
    TDriverHost host(DriverHostSetup(DOORLOCK_BIN_DIR, "encoder", library, "编码器库", 15s, 60s));
    try {
      host.Start();
      ADD_FAILURE() << "started";
    } catch (const ELibraryError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.Text));
      EXPECT_THAT(error.what(), HasSubstr(WinePath(library)));
    }
    EXPECT_FALSE(host.Running());
  }
}

// A 32-bit library that exports its stdcall functions under their decorated names only.
TEST(WineHostDecoratedTest, A32BitLibraryIsCalledThroughItsDecoratedNames) {
  const winetest::TMachine& x86 = winetest::kMachines[0];
  if (std::string why = winetest::CantExecute(x86.Loader); !why.empty()) GTEST_SKIP() << why;
  testsupport::TempDir dir;
  const fs::path library = dir.path() / "NewICdll.dll";
  fs::copy_file(fs::path(DOORLOCK_WINDOWS_SIMS_DIR) / x86.Name / "decorated" / "NewICdll.dll",
                library);
  TDriverHost host(
      DriverHostSetup(DOORLOCK_BIN_DIR, "encoder", library.string(), "编码器库", 15s, 60s));
  host.Start();
  EXPECT_THAT(host.Functions(), ElementsAre("OpenPort", "ClosePort", "BeepNow", "IssueData",
                                            "ReadData", "CancelCard"));
  TDriverCallResult issue = host.Call("IssueData", {std::string("T0|R00-01-01"), std::int32_t{1}});
  ASSERT_TRUE(issue.Returned) << issue.Failure;
  EXPECT_EQ(Text(issue.Outputs.at(0)), "1A2B3C4D");
  EXPECT_EQ(host.Stop(), "退出状态 0");
}

INSTANTIATE_TEST_SUITE_P(Machines, WineHostTest, ::testing::ValuesIn(winetest::kMachines),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
