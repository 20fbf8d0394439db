// The program in the police kind, over the simulated police library and without one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ProgramFixture.h"

namespace e2e {
namespace {

using ::testing::Contains;
using Lines = std::vector<std::string>;

constexpr const char* kPoliceStartLine = "公安接口监听服务器已经启动...";
constexpr const char* kNoGuest = "<PoliceResponse></PoliceResponse>";

// The answer for the simulator's default guest with these values in their places.
std::string GuestResponse(const std::string& name = "Guest", const std::string& gender = "1",
                          const std::string& salutation = "2",
                          const std::string& address = "1 Main Street") {
  return "<PoliceResponse><Guest><RoomNo>0101</RoomNo><EnterTime>2024-05-01 14:00:00"
         "</EnterTime><IdCardTypeID>11</IdCardTypeID><IdCardNo>110101198001010011</IdCardNo>"
         "<Name>" +
         name + "</Name><Nationality>CHN</Nationality><GenderID>" + gender +
         "</GenderID><SalutationID>" + salutation +
         "</SalutationID><CountryCode>156</CountryCode><ProvinceCode>110000</ProvinceCode>"
         "<Address>" +
         address + "</Address><Birthday>1980-01-01</Birthday></Guest></PoliceResponse>";
}

void StartPolice(ProgramFixture& program) {
  program.UseKind("police", "PolicePortNo", kPoliceStartLine);
  program.WriteOptionIni();
}

TEST(PoliceKind, AnswersEveryRequestWithTheCurrentGuest) {
  ProgramFixture program;
  StartPolice(program);
  ASSERT_TRUE(program.Start());

  const struct {
    const char* sim;
    const char* request;
    const char* reply;  // nullptr: no answer
  } cases[] = {
      {"", "<PoliceRequest type=\"GetGuest\"><a/></PoliceRequest>", nullptr},
      {"", "a few plain words", nullptr},
      {"", "", nullptr},
      {"[Guest]\nGenderID=01\nIdCardTypeID=99\nSalutationID=7\n", "x", nullptr},
      {"[Guest]\nGenderID=0\n", "x", nullptr},
      {"[Guest]\nGenderID=-3\n", "x", nullptr},
      {"[Guest]\nGenderID=2147483647\n", "x", nullptr},
      {"[Guest]\nGenderID=-2147483648\n", "x", nullptr},
      {"[Guest]\nPresent=0\n", "<R/>", kNoGuest},
      {"[Guest]\nName=张&三\nAddress=<1 Rd>\n", "x", nullptr},
  };
  const std::string expected[] = {
      GuestResponse(),
      GuestResponse(),
      GuestResponse(),
      GuestResponse("Guest", "01", "2"),
      GuestResponse("Guest", "0", "1"),
      GuestResponse("Guest", "-3", "-2"),
      GuestResponse("Guest", "2147483647", "2147483648"),
      GuestResponse("Guest", "-2147483648", "-2147483647"),
      kNoGuest,
      GuestResponse("张&amp;三", "1", "2", "&lt;1 Rd&gt;"),
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    program.WriteFile("PoliceSim.ini", c.sim);
    // Exactly two entries: the received message and the returned result.
    program.ExpectServed(c.request, Answer(expected[i]), {"返回结果: ", expected[i]});
  }

  // A GenderID that is no whole number ends the request without an answer.
  for (const char* gender : {"", "x1", "1.0", "2147483648"}) {
    SCOPED_TRACE(gender);
    program.WriteFile("PoliceSim.ini", std::string("[Guest]\nGenderID=") + gender + "\n");
    const std::size_t logged = program.LogLines().size();
    EXPECT_EQ(Serve(program.Port(), "<R/>").reply, Closed());
    EXPECT_EQ(program.LogLines().size(), logged + 2);
  }
  EXPECT_EQ(program.FileValue("PoliceSim.ini", "Counters", "Guests"), "1");
  EXPECT_EQ(program.Stop(), 0) << program.Output();
}

// A library made for Chinese Windows gives its texts in GBK: [Driver] CodePage says so, and
// the answer carries them in UTF-8; an unknown code page ends the start.
TEST(PoliceKind, TheLibrarysTextsCrossInItsCodePage) {
  ProgramFixture program;
  program.UseKind("police", "PolicePortNo", kPoliceStartLine);
  program.WriteOptionIni("[Driver]\nCodePage=GBK\n");
  // 张三, 北京 in GBK.
  program.WriteFile("PoliceSim.ini", "[Guest]\nName=\xD5\xC5\xC8\xFD\nAddress=\xB1\xB1\xBE\xA9\n");
  ASSERT_TRUE(program.Start());
  EXPECT_EQ(Serve(program.Port(), "<R/>").reply, Answer(GuestResponse("张三", "1", "2", "北京")));
  EXPECT_EQ(program.Stop(), 0) << program.Output();

  ProgramFixture unknown;
  unknown.UseKind("police", "PolicePortNo", kPoliceStartLine);
  unknown.WriteOptionIni("[Driver]\nCodePage=NO-SUCH-PAGE\n");
  unknown.Launch();
  EXPECT_EQ(unknown.WaitForExit(), 1) << unknown.Output();
  EXPECT_THAT(unknown.Stderr(),
              ::testing::HasSubstr("[Driver] CodePage=NO-SUCH-PAGE 不是可用的代码页"));
}

TEST(PoliceKind, WithoutItsLibraryThereIsNoGuest) {
  ProgramFixture program;
  program.RemoveFile("libPoliceGuest.so");
  StartPolice(program);
  ASSERT_TRUE(program.Start());
  EXPECT_EQ(Serve(program.Port(), "<R/>").reply, Answer(kNoGuest));
  EXPECT_EQ(program.Stop(), 0) << program.Output();
  EXPECT_THAT(program.LogLines(),
              Contains("未找到公安驱动库 " + (program.Dir() / "libPoliceGuest.so").string() +
                       "，本次运行没有驱动"));
}

}  // namespace
}  // namespace e2e
