// The loader of driver libraries on its own: loading a file, finding required and optional
// functions, the messages that name what is missing, a simulated library's line, and unloading.
#include "library/SharedLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "TestSupport.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The small library built for these tests, plain and marked as a simulator.
const std::string kProbe = DOORLOCK_LOADER_PROBE;
const std::string kMarkedProbe = DOORLOCK_LOADER_PROBE_MARKED;
const char* const kWhat = "测试库";

using TProbeFunction = int (*)();

int Call(const TSharedLibrary& library, const char* name) {
  TProbeFunction function = nullptr;
  library.Require(name, function);
  return function();
}

TEST(SharedLibraryTest, FindsRequiredAndOptionalFunctions) {
  ASSERT_TRUE(TSharedLibrary::Exists(kProbe));
  TSharedLibrary library;
  library.Load(kProbe, kWhat);
  EXPECT_EQ(library.FileName(), kProbe);
  EXPECT_EQ(Call(library, "ProbeAnswer"), 42);

  TProbeFunction optional = nullptr;
  library.Optional("ProbeAnswer", optional);
  ASSERT_NE(optional, nullptr);
  EXPECT_EQ(optional(), 42);
  // A function left out empties the slot, whatever it held.
  library.Optional("NoSuchFunction", optional);
  EXPECT_EQ(optional, nullptr);
}

TEST(SharedLibraryTest, AMissingFunctionIsNamedWithTheLibraryAndTheLoadersReason) {
  TSharedLibrary library;
  library.Load(kProbe, kWhat);
  try {
    Call(library, "NoSuchFunction");
    FAIL() << "found a function the library does not have";
  } catch (const ELibraryError& e) {
    EXPECT_THAT(e.what(),
                StartsWith(std::string(kWhat) + " " + kProbe + " 中找不到函数 NoSuchFunction: "));
    EXPECT_THAT(e.what(), HasSubstr("undefined symbol"));
  }
}

TEST(SharedLibraryTest, AFileThatDoesNotLoadIsNamedWithTheLoadersReason) {
  testsupport::TempDir dir;
  const std::string notALibrary = dir.dir() + "NotALibrary.so";
  testsupport::WriteFile(notALibrary, "MZ, but no library\n");
  struct Case {
    std::string file;
    bool exists;
    const char* reason;
  };
  const Case cases[] = {
      {dir.dir() + "Missing.so", false, "No such file"},
      {notALibrary, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(TSharedLibrary::Exists(c.file), c.exists);
    TSharedLibrary library;
    try {
      library.Load(c.file, kWhat);
      FAIL() << "loaded a file that is no library";
    } catch (const ELibraryError& e) {
      const std::string prefix = std::string("无法加载") + kWhat + " " + c.file + ": ";
      EXPECT_THAT(e.what(), StartsWith(prefix));
      EXPECT_GT(std::string(e.what()).size(), prefix.size()) << "the loader's reason is kept";
      EXPECT_THAT(e.what(), HasSubstr(c.reason));
    }
  }
}

TEST(SharedLibraryTest, ASimulatedLibrarySaysSoAndAMakersDoesNot) {
  TSharedLibrary marked, plain, none;
  marked.Load(kMarkedProbe, kWhat);
  plain.Load(kProbe, kWhat);
  // Read up to 256 bytes, however long the library's line.
  std::string line = "Simulated probe:";
  for (int i = 0; i < 30; ++i) line += "0123456789";
  EXPECT_EQ(marked.SimulatedDevice(), line.substr(0, 256));
  EXPECT_EQ(plain.SimulatedDevice(), "");
  EXPECT_EQ(none.SimulatedDevice(), "") << "nothing loaded";
}

// The library stays loaded as long as one object holds it, and no longer: a load starts
// afresh only once nothing holds the file any more.
TEST(SharedLibraryTest, EachHolderUnloadsWhatItHoldsOnceWhenItGoes) {
  {
    TSharedLibrary first;
    first.Load(kProbe, kWhat);
    EXPECT_EQ(Call(first, "ProbeCount"), 1);
    TSharedLibrary second(std::move(first));
    EXPECT_EQ(Call(second, "ProbeCount"), 2) << "a move keeps the library loaded";
    try {
      Call(first, "ProbeCount");
      FAIL() << "a moved-from holder still finds functions";
    } catch (const ELibraryError& e) {
      EXPECT_THAT(e.what(), HasSubstr("library not loaded"));
    }
  }
  TSharedLibrary library;
  library.Load(kProbe, kWhat);
  EXPECT_EQ(Call(library, "ProbeCount"), 1) << "destroyed with its last holder";

  // Loading again into the same holder lets the first load go.
  library.Load(kProbe, kWhat);
  EXPECT_EQ(Call(library, "ProbeCount"), 1);

  // Another library moved over a holder lets what it held go.
  TSharedLibrary other;
  other.Load(kMarkedProbe, kWhat);
  library = std::move(other);
  EXPECT_EQ(library.FileName(), kMarkedProbe);
  TSharedLibrary again;
  again.Load(kProbe, kWhat);
  EXPECT_EQ(Call(again, "ProbeCount"), 1);
}

}  // namespace
