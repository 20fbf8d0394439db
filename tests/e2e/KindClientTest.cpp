// The PMS test client's hand-tag, member-card and police requests against the real program
// in each kind, over the simulated libraries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "ProgramFixture.h"

namespace e2e {
namespace {

using TArgs = std::vector<std::string>;
// Values of a simulator's state file that the call must have left: section, key, value.
using TStates = std::vector<std::array<std::string, 3>>;

// One call of the client: the simulator's state before it, the status and output it gives,
// and what the simulated library was given.
struct ClientCase {
  const char* name;
  // Put in the simulator's file before the call. An empty string leaves it with its defaults, such
  // as hand tag 0123 or card 8001.
  std::string sim;
  TArgs args;
  // The client's exit status: 0 for an answer with ResultCode 200, 1 for one with 500. The police
  // answer has no code and gives 0 even with no guest.
  int status;
  // Compared whole, so field order, line breaks and spaces count: an empty field ends at its
  // colon, as in "HandNo:".
  std::string out;
  // Just the listed keys are checked; others may hold anything.
  TStates given;
};

// Runs all cases against one program process. The caller must have chosen the kind and written the
// settings first, because the program is started here.
void RunCases(ProgramFixture& program, const std::string& simFile,
              const std::vector<ClientCase>& cases) {
  ASSERT_TRUE(program.Start());
  for (const ClientCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to come before the call: it clears what the last case left, so an old value can't pass
    // for a new one. Both police cases expect Guests=1; a count carried over would give 2 in the
    // second.
    program.WriteFile(simFile, c.sim);
    const testsupport::TCommandResult run = program.RunClient(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    for (const auto& [section, key, value] : c.given)
      EXPECT_EQ(program.FileValue(simFile, section, key), value) << section << "/" << key;
  }
}

// EraseHand=1 makes the library call fail. The operation is still recorded, which shows that the
// request reached the library. The failure message ends in a space, and the expected output keeps
// it.
TEST(KindClient, HandTagRequests) {
  ProgramFixture program;
  program.UseKind("hand", "HandPortNo", "手牌接口监听服务器已经启动...");
  program.WriteOptionIni();
  RunCases(program, "HandSim.ini",
           {
               {"issue",
                "",
                {"hand-issue"},
                0,
                "RequestID:\nResultCode: 200\nResultMessage: 写手牌卡成功\nHandNo: 0123\n",
                {{"Last", "Operation", "IssueHand"}}},
               {"read",
                "",
                {"hand-read"},
                0,
                "RequestID:\nResultCode: 200\nResultMessage: 读手牌卡成功\nHandNo: 0123\n",
                {{"Last", "Operation", "ReadHand"}}},
               {"failed erase",
                "[Result]\nEraseHand=1\n",
                {"hand-erase"},
                1,
                "RequestID:\nResultCode: 500\nResultMessage: 注销手牌失败 \nHandNo:\n",
                {{"Last", "Operation", "EraseHand"}}},
           });
}

// Channel names become numbers on the way: "alliance" reaches the library as 11, "hotel" as -1.
// The read flag is 1 with --read-flag and 0 without. "z&<w>" must arrive as typed although it
// travels in XML. The printed text's real line breaks appear in the state file as the characters
// \r\n, which keeps the value on one line.
TEST(KindClient, MemberCardRequests) {
  ProgramFixture program;
  program.UseKind("member", "MemberPortNo", "会员卡接口监听服务器已经启动...");
  program.WriteOptionIni();
  // The five card fields as the client prints them when empty, for answers that carry no card: a
  // failed read and any print.
  const std::string noCard = "CardNo:\nExpireDate:\nGuestName:\nScore:\nPassword:\n";
  RunCases(
      program, "MemberSim.ini",
      {
          {"write",
           "",
           {"member-write", "--card-no", "8001", "--text2", "x", "--text3", "y", "--text4", "z&<w>",
            "--channel", "alliance"},
           0,
           "RequestID:\nResultCode: 200\nResultMessage: 写卡成功\nCardNo: 8001\nExpireDate:\n"
           "GuestName:\nScore:\nPassword:\n",
           {{"Last", "WriteCardNo", "8001"},
            {"Last", "WriteText2", "x"},
            {"Last", "WriteText3", "y"},
            {"Last", "WriteText4", "z&<w>"},
            {"Last", "WriteChannel", "11"}}},
          {"read",
           "",
           {"member-read", "--read-flag", "--channel", "hotel"},
           0,
           "RequestID:\nResultCode: 200\nResultMessage: 读卡成功\nCardNo: 8001\n"
           "ExpireDate: 2030-12-31\nGuestName: Member\nScore: 100\nPassword: 123456\n",
           {{"Last", "ReadFlag", "1"}, {"Last", "ReadChannel", "-1"}}},
          {"failed read",
           "[Result]\nReadMemberCard=1\n",
           {"member-read"},
           1,
           "RequestID:\nResultCode: 500\nResultMessage: 读卡失败\n" + noCard,
           {{"Last", "ReadFlag", "0"}}},
          {"print, line breaks kept",
           "",
           {"member-print", "--card-no", "88888888", "--text", "\r\n当前消费:100\r\n卡内余额:300"},
           0,
           "RequestID:\nResultCode: 200\nResultMessage: 打印卡成功\n" + noCard,
           {{"Last", "PrintCardNo", "88888888"},
            {"Last", "PrintText", "\\r\\n当前消费:100\\r\\n卡内余额:300"}}},
      });
}

// Name and address come from the case, the other fields from the simulator's defaults. "A&B <1>"
// is printed unescaped, whereas --raw shows the answer's XML itself, here an empty element.
TEST(KindClient, PoliceRequest) {
  ProgramFixture program;
  program.UseKind("police", "PolicePortNo", "公安接口监听服务器已经启动...");
  program.WriteOptionIni();
  RunCases(program, "PoliceSim.ini",
           {
               {"the current guest",
                "[Guest]\nName=张三\nAddress=A&B <1>\n",
                {"police"},
                0,
                "RoomNo: 0101\nEnterTime: 2024-05-01 14:00:00\nIdCardTypeID: 11\n"
                "IdCardNo: 110101198001010011\nName: 张三\nNationality: CHN\nGenderID: 1\n"
                "SalutationID: 2\nCountryCode: 156\nProvinceCode: 110000\n"
                "Address: A&B <1>\nBirthday: 1980-01-01\n",
                {{"Counters", "Guests", "1"}}},
               {"no guest",
                "[Guest]\nPresent=0\n",
                {"police", "--raw"},
                0,
                "<PoliceResponse></PoliceResponse>\n",
                {{"Counters", "Guests", "1"}}},
           });
}

}  // namespace
}  // namespace e2e
