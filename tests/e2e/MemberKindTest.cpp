// The program in the member-card kind, over the simulated member-card library and without
// one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>

#include "ProgramFixture.h"

namespace e2e {
namespace {

using ::testing::Contains;
using Lines = std::vector<std::string>;

constexpr const char* kMemberStartLine = "会员卡接口监听服务器已经启动...";

// A member-card answer: code, message, then CardNo, ExpireDate, GuestName, Score, Password.
std::string MemberResponse(const std::string& code, const std::string& message,
                           const std::string& cardNo = "", const std::string& expireDate = "",
                           const std::string& guestName = "", const std::string& score = "",
                           const std::string& password = "") {
  // Values go in as they are, so the caller passes them already escaped, as in "1&amp;2&lt;3". A
  // value left out still gives its empty element: a failed read is answered with all five card
  // fields, each empty.
  return "<DoorResponse><RequestID></RequestID><ResultCode>" + code +
         "</ResultCode><ResultMessage>" + message + "</ResultMessage><CardNo>" + cardNo +
         "</CardNo><ExpireDate>" + expireDate + "</ExpireDate><GuestName>" + guestName +
         "</GuestName><Score>" + score + "</Score><Password>" + password +
         "</Password></DoorResponse>";
}
// The simulator's default card, read.
const std::string kReadOk =
    MemberResponse("200", "读卡成功", "8001", "2030-12-31", "Member", "100", "123456");

// A request of a type with these children.
std::string Request(const std::string& type, const Lines& children) {
  // Each child has the same name, F, because the program takes the values by position; an empty
  // string still holds its place. Type and children are not escaped here, so a case can send "
  // ReadMemberCard\n" with its blanks or write "&amp;" itself.
  std::string document = "<MemberRequest type=\"" + type + "\">";
  for (const auto& child : children) document += "<F>" + child + "</F>";
  return document + "</MemberRequest>";
}

// Sets the kind and the settings but does not start the program: the test calls Start()
// afterwards.
void StartMember(ProgramFixture& program) {
  program.UseKind("member", "MemberPortNo", kMemberStartLine);
  program.WriteOptionIni();
}

// Counting children from 0, a write takes the card number at 1, three texts at 2 to 4 and an
// optional channel at 5; "11" gives 11, while none or "eleven" gives -1. A read takes its flag at
// 1, where "1" gives 1 and "0" or "2" gives 0, and an optional channel at 2. A print takes card
// number and text at 1 and 2. A missing position, or a flag that is empty or no number, closes the
// connection unanswered. A failed write still returns its card number; a failed read returns none.
TEST(MemberKind, ServesTheThreeTypesThroughTheSimulatedLibrary) {
  ProgramFixture program;
  StartMember(program);
  ASSERT_TRUE(program.Start());

  using Values = std::vector<std::pair<std::string, std::string>>;  // [Last] keys
  const struct {
    const char* sim;
    std::string request;
    // Either the exact answer or Closed(), for a request that gets none.
    Reply reply;
    // Punctuation differs by operation: the write lines have an ASCII comma and colon, the read
    // lines full-width ones.
    Lines log;      // after the received-message lines
    // Keys to compare, not the whole section; empty where the case checks no input.
    Values inputs;  // what the library was given
  } cases[] = {
      {"",
       Request("WriteMemberCard", {"A", "8001", "x", "y", "z"}),
       Answer(MemberResponse("200", "写卡成功", "8001")),
       {"写卡成功,卡号为:8001"},
       {{"WriteCardNo", "8001"},
        {"WriteText2", "x"},
        {"WriteText3", "y"},
        {"WriteText4", "z"},
        {"WriteChannel", "-1"}}},
      {"",
       Request("WriteMemberCard", {"A", "8002", "x", "y", "z", "11"}),
       Answer(MemberResponse("200", "写卡成功", "8002")),
       {"写卡成功,卡号为:8002"},
       {{"WriteChannel", "11"}}},
      {"",
       Request("WriteMemberCard", {"A", "8003", "x", "y", "z", "eleven"}),
       Answer(MemberResponse("200", "写卡成功", "8003")),
       {"写卡成功,卡号为:8003"},
       {{"WriteChannel", "-1"}}},
      {"[Result]\nWriteMemberCard=1\n",
       Request("WriteMemberCard", {"A", "8004", "", "", ""}),
       Answer(MemberResponse("500", "写卡失败", "8004")),
       {"写卡失败,卡号为:8004"},
       {{"WriteCardNo", "8004"}}},
      {"", Request("WriteMemberCard", {"A", "8005", "x", "y"}), Closed(), {}, {}},
      {"",
       Request("ReadMemberCard", {"", "1"}),
       Answer(kReadOk),
       {"读卡成功，卡号为：8001"},
       {{"ReadFlag", "1"}, {"ReadChannel", "-1"}}},
      {"",
       Request("ReadMemberCard", {"", "2", "11"}),
       Answer(kReadOk),
       {"读卡成功，卡号为：8001"},
       {{"ReadFlag", "0"}, {"ReadChannel", "11"}}},
      {"",
       Request("ReadMemberCard", {"", "0", "x"}),
       Answer(kReadOk),
       {"读卡成功，卡号为：8001"},
       {{"ReadFlag", "0"}, {"ReadChannel", "-1"}}},
      {"[Result]\nReadMemberCard=4\n",
       Request(" ReadMemberCard\n", {"", "1"}),
       Answer(MemberResponse("500", "读卡失败")),
       {"读卡失败"},
       {}},
      {"", Request("ReadMemberCard", {"", ""}), Closed(), {}, {}},
      {"", Request("ReadMemberCard", {"", "one"}), Closed(), {}, {}},
      {"", Request("ReadMemberCard", {"1"}), Closed(), {}, {}},
      {"",
       Request("PrintMemberCard", {"A", "88888888", "当前消费:100"}),
       Answer(MemberResponse("200", "打印卡成功")),
       {"打印卡成功"},
       {{"PrintCardNo", "88888888"}, {"PrintText", "当前消费:100"}}},
      {"[Result]\nPrintMemberCard=2\n",
       Request("PrintMemberCard", {"A", "1", "t"}),
       Answer(MemberResponse("500", "打印卡失败")),
       {"打印卡失败"},
       {}},
      {"", Request("PrintMemberCard", {"A", "1"}), Closed(), {}, {}},
      // Other kinds' types and other letter case: only the received-message lines.
      {"", Request("ReadHand", {}), Closed(), {}, {}},
      {"", Request("ReadCard", {}), Closed(), {}, {}},
      {"", Request("readmembercard", {"", "1"}), Closed(), {}, {}},
      // Values with "&" and "<" go out escaped and into the log as they are; Chinese in UTF-8.
      {"",
       Request("WriteMemberCard", {"A", "1&amp;2&lt;3", "", "", ""}),
       Answer(MemberResponse("200", "写卡成功", "1&amp;2&lt;3")),
       {"写卡成功,卡号为:1&2<3"},
       {{"WriteCardNo", "1&2<3"}}},
      {"[Card]\nGuestName=张&三\nScore=<9>\n",
       Request("ReadMemberCard", {"", "1"}),
       Answer(MemberResponse("200", "读卡成功", "8001", "2030-12-31", "张&amp;三", "&lt;9&gt;",
                             "123456")),
       {"读卡成功，卡号为：8001"},
       {}},
  };
  for (const auto& c : cases) {
    // Written anew for each case, so a failure set by one, such as WriteMemberCard=1, does not
    // reach the next, and the [Last] values read below come from this request.
    program.WriteFile("MemberSim.ini", c.sim);
    program.ExpectServed(c.request, c.reply, c.log);
    for (const auto& [key, value] : c.inputs)
      EXPECT_EQ(program.FileValue("MemberSim.ini", "Last", key), value) << key;
  }
  // Status 0 also shows that the refused requests did not bring the program down.
  EXPECT_EQ(program.Stop(), 0) << program.Output();
}

// A missing library does not keep the program from starting. Each operation is answered as if the
// library call had failed, so the write still returns card number 8001.
TEST(MemberKind, WithoutItsLibraryEveryOperationFails) {
  ProgramFixture program;
  // Must come before Start(), so that the program finds no library in this run.
  program.RemoveFile("libMemberCard.so");
  StartMember(program);
  ASSERT_TRUE(program.Start());

  const struct {
    std::string request;
    Reply reply;
  } cases[] = {
      {Request("WriteMemberCard", {"A", "8001", "", "", ""}),
       Answer(MemberResponse("500", "写卡失败", "8001"))},
      {Request("ReadMemberCard", {"", "1"}), Answer(MemberResponse("500", "读卡失败"))},
      {Request("PrintMemberCard", {"A", "1", "t"}), Answer(MemberResponse("500", "打印卡失败"))},
      // The positions are read before the driver is looked for.
      {Request("WriteMemberCard", {"A", "8001"}), Closed()},
  };
  for (const auto& c : cases) {
    // These cases have no name, so the request itself identifies the one that failed.
    SCOPED_TRACE(c.request);
    EXPECT_EQ(Serve(program.Port(), c.request).reply, c.reply);
  }
  // Stopped before the log is read, so that the program has finished writing it.
  EXPECT_EQ(program.Stop(), 0) << program.Output();
  // Matches a whole log line, including the full path at which the library was looked for.
  EXPECT_THAT(program.LogLines(),
              Contains("未找到会员卡驱动库 " + (program.Dir() / "libMemberCard.so").string() +
                       "，本次运行没有驱动"));
}

}  // namespace
}  // namespace e2e
