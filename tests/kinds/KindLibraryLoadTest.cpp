// Loading the hand-tag, member-card and police libraries: what is required, what may be left
// out, and the messages that name what is wrong.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "SimTestSupport.h"
#include "kinds/hand/HandDLL.h"
#include "kinds/hand/LibraryHandUnit.h"
#include "kinds/member/LibraryMemberUnit.h"
#include "kinds/member/MemberDLL.h"
#include "kinds/police/LibraryPoliceUnit.h"
#include "kinds/police/PoliceDLL.h"

namespace {

using ::testing::HasSubstr;

// One kind's library: the kind, its file, its first required function, and a way to load it
// from a directory and tell whether ShowOptions was found.
struct TKindLibrary {
  const char* Name;
  const char* FileName;
  // The name the error must carry when another library stands in the kind's place, so it has to be
  // the required function the load looks up first.
  const char* FirstRequired;
  // The label that comes before the file path in the error texts: the tests expect "无法加载", this
  // label, a space and the path, so the wording must match exactly.
  const char* What;
  // Loads, compares the slot with null and returns just the bool, so no function pointer is used
  // after the temporary library object ends. A failed load leaves as ELibraryError, which two of
  // the tests below catch.
  std::function<bool(const std::string&)> LoadHasOptions;
};

const TKindLibrary kLibraries[] = {
    {"Hand", HandDLLFileName, "HandOpenPort", "手牌驱动库",
     [](const std::string& dir) { return THandDLL::Load(dir).Functions().ShowOptions != nullptr; }},
    {"Member", MemberDLLFileName, "MemberOpenPort", "会员卡驱动库",
     [](const std::string& dir) {
       return TMemberDLL::Load(dir).Functions().ShowOptions != nullptr;
     }},
    {"Police", PoliceDLLFileName, "GetGuest", "公安驱动库",
     [](const std::string& dir) {
       return TPoliceDLL::Load(dir).Functions().ShowOptions != nullptr;
     }},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TKindLibrary; without it a failing case would print the struct's raw bytes.
void PrintTo(const TKindLibrary& library, std::ostream* os) {
  *os << library.Name;
}

class KindLibraryLoad : public ::testing::TestWithParam<TKindLibrary> {};

TEST_P(KindLibraryLoad, SimulatorLoadsWithOrWithoutShowOptions) {
  // Both variants install under the same file name, so each needs a directory of its own.
  kindstest::TSimDir full, bare;
  full.Install(GetParam().FileName);
  bare.Install(GetParam().FileName, kindstest::WithoutOptions);
  EXPECT_TRUE(GetParam().LoadHasOptions(full.Dir()));
  EXPECT_FALSE(GetParam().LoadHasOptions(bare.Dir()));
  EXPECT_TRUE(TSharedLibrary::Exists(full.Dir() + GetParam().FileName));
}

TEST_P(KindLibraryLoad, MissingFileNamesTheFileAndTheLoadersReason) {
  kindstest::TSimDir empty;
  const std::string file = empty.Dir() + GetParam().FileName;
  // Checked first, so that the error below can be put down to the absent file.
  EXPECT_FALSE(TSharedLibrary::Exists(file));
  try {
    GetParam().LoadHasOptions(empty.Dir());
    // FAIL records the failure and returns from the test, so a load that wrongly succeeds can't
    // pass by skipping the catch block.
    FAIL() << "loaded a library that is not there";
  } catch (const ELibraryError& e) {
    EXPECT_THAT(e.what(), HasSubstr(std::string("无法加载") + GetParam().What + " " + file));
    // This part is the system loader's own wording, passed on inside the message.
    EXPECT_THAT(e.what(), HasSubstr("No such file"));
  }
}

// Another library put in the kind's place lacks its functions: the first one is named.
TEST_P(KindLibraryLoad, LibraryLackingAFunctionNamesIt) {
  kindstest::TSimDir dir;
  // The file is there and opens as a library, so the load gets past the missing-file error and
  // fails at the symbol lookup. For "Hand" the message has to name HandOpenPort.
  dir.InstallAs("libNewICdll.so", GetParam().FileName);
  try {
    GetParam().LoadHasOptions(dir.Dir());
    FAIL() << "loaded a library without its functions";
  } catch (const ELibraryError& e) {
    EXPECT_THAT(e.what(),
                HasSubstr(std::string(GetParam().What) + " " + dir.Dir() + GetParam().FileName +
                          " 中找不到函数 " + GetParam().FirstRequired + ": "));
    EXPECT_THAT(e.what(), HasSubstr("undefined symbol"));
  }
}

// The returned name becomes part of the test's name, so each entry's Name must be unique and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Kinds, KindLibraryLoad, ::testing::ValuesIn(kLibraries),
                         [](const auto& info) { return std::string(info.param.Name); });

// Without the library's ShowOptions the drivers' ShowOptions does nothing.
TEST(KindLibraryOptions, ShowOptionsCallsTheLibraryOnlyWhenItHasOne) {
  kindstest::TSimDir full, bare;
  for (const char* file : {HandDLLFileName, MemberDLLFileName, PoliceDLLFileName}) {
    full.Install(file);
    bare.Install(file, kindstest::WithoutOptions);
  }
  // The full directory goes first and the bare one second, with the same calls on both; the
  // counters are read after both passes.
  for (const kindstest::TSimDir* dir : {&full, &bare}) {
    // Named locals keep the three loaded libraries alive while the drivers below call through
    // their function tables.
    THandDLL hand = THandDLL::Load(dir->Dir());
    TMemberDLL member = TMemberDLL::Load(dir->Dir());
    TPoliceDLL police = TPoliceDLL::Load(dir->Dir());
    TLibraryHand(hand.Functions()).ShowOptions();
    TLibraryMember(member.Functions()).ShowOptions();
    TLibraryPolice(police.Functions()).ShowOptions();
  }
  // The simulators count their ShowOptions calls in ini files. Two passes ran, but just the one
  // over the full directory may count, so the value is 1 and not 2.
  EXPECT_EQ(full.Value("HandSim.ini", "Counters", "Options"), "1");
  EXPECT_EQ(full.Value("MemberSim.ini", "Counters", "Options"), "1");
  EXPECT_EQ(full.Value("PoliceSim.ini", "Counters", "Options"), "1");
  // The joined text is empty only if all three parts are, so this one check shows that no
  // simulator wrote anything in the bare directory.
  EXPECT_EQ(bare.Ini("HandSim.ini") + bare.Ini("MemberSim.ini") + bare.Ini("PoliceSim.ini"), "");
}

}  // namespace
