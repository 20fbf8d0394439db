// The binding template over the loader: every row of a library header's list lands in its own
// slot, an optional function the library lacks stays empty, a required one stops the load
// with its name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "SimTestSupport.h"
#include "device/DriverLibrary.h"
#include "kinds/door/EncoderLibrary.h"
#include "kinds/hand/HandDLL.h"
#include "kinds/member/MemberDLL.h"
#include "kinds/police/PoliceDLL.h"

// Functions no library exports, for lists that ask for them.
extern "C" int32_t NoSuchOptional(void);
extern "C" int32_t NoSuchRequired(void);

namespace {

using ::testing::HasSubstr;

// One row of a loaded table: the exported name, whether it is required, the slot's address.
struct TRow {
  std::string Name;
  bool Required;
  void* Address;
};

template <typename TDLL>
std::vector<TRow> LoadRows(const std::string& directory) {
  typename TDLL::TFunctions functions = TDLL::Load(directory).Functions();
  std::vector<TRow> rows;
  TDLL::TFunctions::ForEach(functions, [&rows](const char* name, bool required, auto& slot) {
    rows.push_back({name, required, reinterpret_cast<void*>(slot.Raw)});
  });
  return rows;
}

// The address of a function as the loader finds it by name, apart from any binding.
void* AddressOf(const std::string& file, const std::string& name) {
  TSharedLibrary library;
  library.Load(file, "library");
  void (*address)() = nullptr;
  library.Optional(name.c_str(), address);
  return reinterpret_cast<void*>(address);
}

// One library: its file and how to load its rows.
struct TBoundLibrary {
  const char* Kind;
  const char* FileName;
  std::function<std::vector<TRow>(const std::string&)> Load;
};

const TBoundLibrary kEncoderLibrary = {"encoder", NewICDLLFileName, LoadRows<TNewICDLL>};
// The libraries with an optional ShowOptions, whose simulators the build also makes without.
const TBoundLibrary kLibrariesWithOptions[] = {
    {"hand", HandDLLFileName, LoadRows<THandDLL>},
    {"member", MemberDLLFileName, LoadRows<TMemberDLL>},
    {"police", PoliceDLLFileName, LoadRows<TPoliceDLL>},
};

void PrintTo(const TBoundLibrary& library, std::ostream* out) {
  *out << library.Kind;
}

std::string KindName(const ::testing::TestParamInfo<TBoundLibrary>& info) {
  return info.param.Kind;
}

class BoundLibrary : public ::testing::TestWithParam<TBoundLibrary> {};

// A row whose member and name don't match, or a slot filled from another row, shows here: each
// slot holds exactly the function its row names.
TEST_P(BoundLibrary, EveryRowHoldsTheFunctionItNames) {
  kindstest::TSimDir dir;
  dir.Install(GetParam().FileName);
  const std::vector<TRow> rows = GetParam().Load(dir.Dir());
  ASSERT_FALSE(rows.empty());
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_NE(row.Address, nullptr);
    EXPECT_EQ(row.Address, AddressOf(dir.Dir() + GetParam().FileName, row.Name));
  }
}

INSTANTIATE_TEST_SUITE_P(Encoder, BoundLibrary, ::testing::Values(kEncoderLibrary), KindName);
INSTANTIATE_TEST_SUITE_P(Kinds, BoundLibrary, ::testing::ValuesIn(kLibrariesWithOptions), KindName);

class BoundLibraryWithOptions : public ::testing::TestWithParam<TBoundLibrary> {};

TEST_P(BoundLibraryWithOptions, OptionalFunctionsLeftOutStayEmptyAndTheRestLoads) {
  kindstest::TSimDir dir;
  dir.Install(GetParam().FileName, kindstest::WithoutOptions);
  for (const TRow& row : GetParam().Load(dir.Dir())) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(row.Address == nullptr, !row.Required);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, BoundLibraryWithOptions, ::testing::ValuesIn(kLibrariesWithOptions),
                         KindName);

// Lists over the simulated hand-tag library, with a function it lacks among those it has.
#define LACKS_AN_OPTIONAL(X)    \
  X(OpenPort, HandOpenPort, 1)  \
  X(Missing, NoSuchOptional, 0) \
  X(ClosePort, HandClosePort, 1)
#define LACKS_A_REQUIRED(X)     \
  X(OpenPort, HandOpenPort, 1)  \
  X(Missing, NoSuchRequired, 1) \
  X(ClosePort, HandClosePort, 1)
DRIVER_LIBRARY(TLacksOptionalDLL, TLacksOptionalFunctions, LACKS_AN_OPTIONAL, HandDLLFileName,
               "试验库");
DRIVER_LIBRARY(TLacksRequiredDLL, TLacksRequiredFunctions, LACKS_A_REQUIRED, HandDLLFileName,
               "试验库");

TEST(DriverLibraryList, AnOptionalFunctionLeftOutIsEmptyAndTheRowsAfterItResolve) {
  kindstest::TSimDir dir;
  dir.Install(HandDLLFileName);
  const TLacksOptionalDLL library = TLacksOptionalDLL::Load(dir.Dir());
  EXPECT_NE(library.Functions().OpenPort, nullptr);
  EXPECT_EQ(library.Functions().Missing, nullptr);
  EXPECT_NE(library.Functions().ClosePort, nullptr);
}

TEST(DriverLibraryList, ARequiredFunctionLeftOutStopsTheLoadWithItsName) {
  kindstest::TSimDir dir;
  dir.Install(HandDLLFileName);
  try {
    TLacksRequiredDLL::Load(dir.Dir());
    FAIL() << "loaded a library without a required function";
  } catch (const ELibraryError& e) {
    EXPECT_THAT(e.what(), HasSubstr("试验库 " + dir.Dir() + HandDLLFileName +
                                    " 中找不到函数 NoSuchRequired: "));
    EXPECT_THAT(e.what(), HasSubstr("undefined symbol"));
  }
}

}  // namespace
