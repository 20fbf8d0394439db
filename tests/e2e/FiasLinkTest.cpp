// The FIAS link through the real program: the controller played by the tests (and by
// doorlock-client fias-pms), the encoders simulated, the XML port served beside it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "FiasController.h"
#include "NotifySocket.h"
#include "ProgramFixture.h"
#include "SilentServer.h"
#include "SqliteRows.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::FiasController;

const std::string kZhangSanUtf8 = "\xE5\xBC\xA0\xE4\xB8\x89";  // 张三
// A departure far ahead: the service refuses a stay that is over.
const std::string kDeparture = "981220";

// A site: the program with `encoders` encoders (encoder i from 2 in the folder desk<i>), its
// FIAS link's [FIAS] lines, and the controller the link goes to.
class FiasSite {
 public:
  explicit FiasSite(int encoders = 1, const std::string& codePage = "UTF-8")
      : controller(codePage) {
    for (int i = 2; i <= encoders; ++i) {
      const fs::path folder = program.Dir() / ("desk" + std::to_string(i));
      fs::create_directory(folder);
      fs::copy_file(program.Dir() / "libNewICdll.so", folder / "libNewICdll.so");
      const int port = testsupport::FreePort();
      program.AlsoListensOn(port);
      sections_ += "[Encoder" + std::to_string(i) + "]\nPortNo=" + std::to_string(port) +
                   "\nFolder=desk" + std::to_string(i) + "\n";
    }
  }

  // Option.ini: the client role towards the controller unless `fiasLines` says otherwise.
  void WriteOptions(const std::string& fiasLines = "", const std::string& sysOptionLines = "",
                    const std::string& doorlockOptionLines = "", const std::string& more = "") {
    const std::string fias =
        fiasLines.find("Port=") != std::string::npos
            ? fiasLines
            : "Port=" + std::to_string(controller.Port()) + "\nHost=127.0.0.1\n" + fiasLines;
    program.WriteOptionIni(doorlockOptionLines + sections_ + "[FIAS]\n" + fias + more,
                           sysOptionLines);
  }
  fs::path Sim(int i) const {
    return (i == 1 ? program.Dir() : program.Dir() / ("desk" + std::to_string(i))) /
           "EncoderSim.ini";
  }
  void WriteSim(int i, const std::string& text) const { testsupport::WriteFile(Sim(i), text); }
  std::string CardData(int i) const {
    return testsupport::IniValue(testsupport::ReadFile(Sim(i)), "Card", "Data").value_or("");
  }
  // Starts the program and takes its connection, linked.
  ::testing::AssertionResult StartLinked() {
    if (auto started = program.Start(); !started) return started;
    if (!controller.Accept()) return ::testing::AssertionFailure() << "no connection";
    if (controller.Link().size() != 6) return ::testing::AssertionFailure() << "no description";
    return ::testing::AssertionSuccess();
  }
  // Sends a key record and reads its answer (KA, or KZ for a read).
  std::optional<TFiasRecord> Ask(const std::string& record) {
    controller.Send(record);
    return controller.NextOf(record.starts_with("KZ") ? "KZ" : "KA");
  }
  testsupport::TCommandResult Peer(const std::vector<std::string>& arguments) const {
    return testsupport::RunCommand((program.Dir() / "doorlock-client").string(), arguments);
  }

  ProgramFixture program;
  FiasController controller;

 private:
  std::string sections_;
};

std::vector<std::string> Ids(const std::vector<TFiasRecord>& records) {
  std::vector<std::string> ids;
  for (const auto& r : records) ids.push_back(r.Id + (r.Id == "LR" ? *r.Field("RI") : ""));
  return ids;
}

const std::vector<std::string> kDescription = {"LD", "LRKR", "LRKD", "LRKZ", "LRKA", "LA"};

// The link's life: the service's own LS when the controller sends none, its description (LD,
// LR, LA), again on an LS after the link is alive, LE answered and the link made again, a
// dropped link made again, and LE at the stop.
TEST(FiasLink, StartDescriptionEndAndReconnect) {
  FiasSite site;
  site.WriteOptions();
  ASSERT_TRUE(site.program.Start());
  ASSERT_TRUE(site.controller.Accept());
  const auto own = site.controller.Next(10000);  // after 5 s without the controller's LS
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->Id, "LS");
  const auto description = site.controller.Link();
  EXPECT_EQ(Ids(description), kDescription);
  ASSERT_FALSE(description.empty());
  EXPECT_EQ(description[0].Field("V#"), "1.0.0.0");
  EXPECT_EQ(description[0].Field("IF"), "DL");
  EXPECT_EQ(description[1].Field("FL"), "KCKTRNWSGAGDDTGNG#DATI");

  // Alive; an LS again (a restarted controller) is answered with the description again.
  EXPECT_EQ(Ids(site.controller.Link()), kDescription);

  // LE: answered with LE, closed, connected again.
  site.controller.Send("LE|DA261217|TI101500|");
  EXPECT_TRUE(site.controller.NextOf("LE").has_value());
  EXPECT_TRUE(site.controller.ClosedByService());
  ASSERT_TRUE(site.controller.Accept());
  EXPECT_EQ(Ids(site.controller.Link()), kDescription);

  // The controller drops the link: connected again, one line in the log.
  site.controller.Close();
  ASSERT_TRUE(site.controller.Accept());
  EXPECT_EQ(Ids(site.controller.Link()), kDescription);

  // Stop while linked: LE, the controller's LE back, a clean end.
  auto stopped = std::async(std::launch::async, [&] { return site.program.Stop(SIGTERM); });
  EXPECT_TRUE(site.controller.NextOf("LE").has_value());
  site.controller.Send("LE|DA261217|TI101500|");
  EXPECT_EQ(stopped.get(), 0) << site.program.Output();

  const auto lines = site.program.LogLines();
  EXPECT_THAT(lines, Contains(HasSubstr("FIAS 发送: LS|DA")).Times(1));
  EXPECT_THAT(lines, Contains(HasSubstr("FIAS 发送: LD|DA")).Times(4));
  EXPECT_THAT(lines, Contains(HasSubstr("FIAS 收到: LE|")).Times(2));
  EXPECT_THAT(lines, Contains(HasSubstr("FIAS 发送: LE|")).Times(2));
  EXPECT_THAT(lines, Contains(HasSubstr("的连接已断开")).Times(2));
  EXPECT_THAT(site.program.Stdout(), HasSubstr("FIAS 接口: 连接接口控制器 127.0.0.1:"));
}

// Keys across two encoders: KC routes (by number and through [FIASKeyCoders]), a duplicate on
// the second encoder carries the start of the new key cut on the first, [FIASRooms] and the
// default rule place the room, KZ reads the card back, KD is a checkout row in the history,
// and the XML port is served meanwhile.
TEST(FiasLink, KeysAcrossTwoEncoders) {
  FiasSite site(2);
  site.WriteOptions("", "", "UseNativeDoorlockDb=1\nSaveDoorlockRecord=1\n",
                    "[FIASRooms]\nPH1=02-20-01\n[FIASKeyCoders]\nEC2=2\n");
  ASSERT_TRUE(site.StartLinked());

  const auto key =
      site.Ask("KR|WS3|KC1|KTN|RN1203|GA261217|GD" + kDeparture + "|GNA|G#77|TI101500|");
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->Field("AS"), "OK");
  EXPECT_EQ(key->Field("CT"), "Key for room 1203 made");
  EXPECT_EQ(key->Field("KC"), "1");
  EXPECT_EQ(key->Field("WS"), "3");
  EXPECT_EQ(key->Field("G#"), "77");
  EXPECT_EQ(key->Field("$2"), "1A2B3C4D");
  const std::string first = site.CardData(1);
  EXPECT_EQ(CardField(first, 'R'), "R00-12-03");
  EXPECT_EQ(CardField(first, 'O'), "O" + kDeparture + "1200");

  // The XML port at the same time as the link.
  EXPECT_EQ(Serve(site.program.Port(), ReadCardRequest()).reply, Answer(kReadCardOk));

  const auto copy = site.Ask("KR|WS4|KCec2|KTD|RN1203|GD" + kDeparture + "|DT11:00|G#77|");
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->Field("AS"), "OK");
  const std::string second = site.CardData(2);
  EXPECT_EQ(CardField(second, 'R'), "R00-12-03");
  EXPECT_EQ(CardField(second, 'D'), CardField(first, 'D')) << "the copy starts as the new key";
  EXPECT_EQ(CardField(second, 'O'), "O" + kDeparture + "1100");

  const auto mapped = site.Ask("KR|KC02|RNPH1|GD" + kDeparture + "|");
  ASSERT_TRUE(mapped.has_value());
  EXPECT_EQ(mapped->Field("AS"), "OK");
  EXPECT_EQ(CardField(site.CardData(2), 'R'), "R02-20-01");

  const auto read = site.Ask("KZ|KC1|WSFO-PC1|");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->Field("AS"), "OK");
  EXPECT_EQ(read->Field("RN"), "1203");
  EXPECT_EQ(read->Field("GD"), kDeparture);
  EXPECT_EQ(read->Field("DT"), "12:00");

  const auto checkout = site.Ask("KD|KC1|RN1203|WS3|G#77|");
  ASSERT_TRUE(checkout.has_value());
  EXPECT_EQ(checkout->Field("AS"), "OK");

  EXPECT_EQ(site.program.DbRows("SELECT RoomNo, CardType, CardNo, IsCopy, EncoderNo, RegisterId "
                                "FROM T_IssueCardRecord ORDER BY Id"),
            (std::vector<std::vector<std::string>>{{"001203", "1", "439041101", "0", "1", "77"},
                                                   {"001203", "1", "439041101", "1", "2", "77"},
                                                   {"022001", "1", "439041101", "0", "2", ""},
                                                   {"001203", "2", "0", "0", "1", "77"}}));
  const auto lines = site.program.LogLines();
  EXPECT_THAT(lines, Contains(HasSubstr("FIAS 收到: KR|WS3|KC1|KTN|RN1203|")));
  EXPECT_THAT(lines, Contains("房间(1203)发卡成功"));
  EXPECT_THAT(lines, Contains("[Encoder2] 房间(1203)发卡成功"));
  EXPECT_THAT(lines, Contains(HasSubstr("FIAS 发送: KA|ASOK|CTKey for room 1203 made|KC1|")));
  EXPECT_THAT(lines, Contains("FIAS 退房: 房间(1203) G#77"));
  EXPECT_THAT(lines, Contains("房间(1203)退房已记录"));
  EXPECT_EQ(site.program.Stop(SIGTERM), 0) << site.program.Output();
}

// What is answered UR without an encoder (a key record that is no text in the code page
// among them), what the link ignores (junk between records, an over-long record, an unknown
// record), and that the link goes on after each; without SaveDoorlockRecord a checkout leaves no
// history row.
TEST(FiasLink, RefusalsAndWhatTheLinkIgnores) {
  FiasSite site;
  site.WriteOptions();
  ASSERT_TRUE(site.StartLinked());
  const struct {
    std::string record;
    std::string text;
  } refusals[] = {
      {"KR|KC7|RN1203|GD" + kDeparture + "|", "Unknown key coder 7"},
      {"KR|KC1|KTO|RN1203|GD" + kDeparture + "|", "Key type O not supported"},
      {"KR|KC1|RN12|GD" + kDeparture + "|", "Room 12 not known"},
      {"KR|KC1|RN1203|GD261301|", "Dates or times can't be read"},
      {"KR|KC1|RN1203|GD000101|", "Departure already past"},
      {"KR|KC1|RN1203|GA990101|GD" + kDeparture + "|", "Arrival after departure"},
      {"KR|KC|RN1203|GD" + kDeparture + "|", "Unknown key coder "},
      {"KZ|KCX|", "Unknown key coder X"},
      {"KD|KC7|RN1203|", "Unknown key coder 7"},
      {"KD|KC1|RN12|", "Room 12 not known"},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.record);
    const auto answer = site.Ask(refusal.record);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->Field("AS"), "UR");
    EXPECT_EQ(answer->Field("CT"), refusal.text);
  }
  EXPECT_EQ(site.CardData(1), "") << "a refused key reached the encoder";

  site.controller.SendBytes("\r\nnoise\x03" + std::string(10000, 'x'));
  site.controller.SendBytes("\x02KR|" + std::string(9000, 'y') + "\x03");
  site.controller.SendBytes("\x02KR|GN\xFF\xFE|\x03\x02XY|ZZ1|\x03");
  // A key record that is no text in the code page is answered, saying why.
  const auto unreadable = site.controller.NextOf("KA");
  ASSERT_TRUE(unreadable.has_value());
  EXPECT_EQ(unreadable->Field("AS"), "UR");
  EXPECT_EQ(unreadable->Field("CT"), "Unreadable: byte 0xFF not UTF-8 in GN");
  const auto after = site.Ask("KR|KC1|RN1203|GD" + kDeparture + "|");
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->Field("AS"), "OK");
  const auto checkout = site.Ask("KD|KC1|RN1203|");
  ASSERT_TRUE(checkout.has_value());
  EXPECT_EQ(checkout->Field("AS"), "OK");
  EXPECT_EQ(checkout->Field("CT"), "Checkout noted, no history kept");
  EXPECT_EQ(site.program.DbRows("SELECT count(*) FROM T_IssueCardRecord"),
            (std::vector<std::vector<std::string>>{{"0"}}));
  const auto lines = site.program.LogLines();
  EXPECT_THAT(lines, Contains(HasSubstr("FIAS 记录超过8192字节仍未结束, 已丢弃: KR|yyy")).Times(1));
  EXPECT_THAT(lines,
              Contains(HasSubstr(
                  "FIAS 记录无法读取 (byte 0xFF not UTF-8 in GN), 答复 UR: KR|GN\\xFF\\xFE|")));
  EXPECT_THAT(lines, Contains("FIAS 收到: XY|ZZ1|"));
  EXPECT_THAT(lines, Not(Contains(HasSubstr("noise"))));
  EXPECT_THAT(lines, Contains("房间(1203)退房未保存记录"));
  EXPECT_EQ(site.program.Stop(SIGTERM), 0) << site.program.Output();
}

// Without UseNativeDoorlockDb a duplicate still starts as the room's new key, not at the time
// the PMS sent it (TI), so that it does not shut the first key out.
TEST(FiasLink, DuplicateStartsAsTheNewKeyWithoutTheNativeStore) {
  FiasSite site;
  site.WriteOptions();
  ASSERT_TRUE(site.StartLinked());
  const auto key = site.Ask("KR|KC1|KTN|RN1203|GA261217|GD" + kDeparture + "|TI080000|");
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->Field("AS"), "OK");
  EXPECT_EQ(CardField(site.CardData(1), 'D'), "D2612170800");
  const auto copy = site.Ask("KR|KC1|KTD|RN1203|GA261217|GD" + kDeparture + "|TI150000|");
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->Field("AS"), "OK");
  EXPECT_EQ(CardField(site.CardData(1), 'D'), "D2612170800");
  EXPECT_EQ(site.program.Stop(SIGTERM), 0) << site.program.Output();
}

// Keys take their room's turn in the order they arrive, across the encoders: encoder 1 cutting
// room 1204's key, room 1203's new key queued behind it, a duplicate for 1203 sent to the free
// encoder 2 waits for the new key and carries its start, not the stay before's.
TEST(FiasLink, ADuplicateWaitsForTheNewKeyOfItsRoomQueuedAtABusyEncoder) {
  FiasSite site(2);
  site.WriteOptions("", "", "SaveDoorlockRecord=1\n");
  site.WriteSim(1, "[Timing]\nDelayMs=2000\n");
  testsupport::SqliteExec((site.program.Dir() / "Client.db").string(),
                          "insert into T_Room values ('001203', '2008-04-30 10:00:00')");
  ASSERT_TRUE(site.StartLinked());
  site.controller.Send("KR|KC1|KTN|RN1204|GD" + kDeparture + "|G#1|");
  site.controller.Send("KR|KC1|KTN|RN1203|GA261217|GD" + kDeparture + "|TI080000|G#2|");
  site.controller.Send("KR|KC2|KTD|RN1203|GD" + kDeparture + "|G#2|");
  std::vector<std::string> answers;
  for (int i = 0; i < 3; ++i) {
    const auto answer = site.controller.NextOf("KA");
    ASSERT_TRUE(answer.has_value());
    answers.push_back(answer->Field("KC").value_or("") + answer->Field("AS").value_or(""));
  }
  EXPECT_EQ(answers, (std::vector<std::string>{"1OK", "1OK", "2OK"}));
  EXPECT_EQ(CardField(site.CardData(1), 'D'), "D2612170800");
  EXPECT_EQ(CardField(site.CardData(2), 'D'), "D2612170800");
  EXPECT_EQ(site.program.Stop(SIGTERM), 0) << site.program.Output();
}

// The encoder's own failures: RY when it fails (no card on it), BY when the key waited for the
// encoder longer than QueueTimeout.
TEST(FiasLink, EncoderFailedAndBusy) {
  FiasSite site;
  site.WriteOptions("", "QueueTimeout=1\n");
  site.WriteSim(1, "[Card]\nPresent=0\n");
  ASSERT_TRUE(site.StartLinked());
  const auto failed = site.Ask("KR|KC1|RN1203|GD" + kDeparture + "|");
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->Field("AS"), "RY");

  site.WriteSim(1, "[Timing]\nDelayMs=2500\n");
  site.controller.Send("KR|KC1|RN1203|GD" + kDeparture + "|G#1|");
  site.controller.Send("KR|KC1|RN1204|GD" + kDeparture + "|G#2|");
  const auto made = site.controller.NextOf("KA");
  const auto busy = site.controller.NextOf("KA");
  ASSERT_TRUE(made && busy);
  EXPECT_EQ(made->Field("G#"), "1");
  EXPECT_EQ(made->Field("AS"), "OK");
  EXPECT_EQ(busy->Field("G#"), "2");
  EXPECT_EQ(busy->Field("AS"), "BY");
  EXPECT_THAT(site.program.LogLines(), Contains("房间(1204)发卡失败"));
  EXPECT_EQ(site.program.Stop(SIGTERM), 0) << site.program.Output();
}

// An integrator's test of a site with doorlock-client fias-pms: the service connects to the
// peer (client role) over a GBK link, a guest's Chinese name reaches the record store.
TEST(FiasLink, TestPeerOverAGbkLink) {
  FiasSite site;
  const int port = testsupport::FreePort();
  site.WriteOptions("Port=" + std::to_string(port) + "\nHost=127.0.0.1\nCodePage=GBK\n", "",
                    "SaveDoorlockRecord=1\n");
  auto peer = std::async(std::launch::async, [&] {
    return site.Peer({"fias-pms", "--listen", std::to_string(port), "--code-page", "GBK",
                      "--timeout", "20", "key", "--kc", "1", "--room", "1203", "--departure",
                      "2098-12-20", "--guest", kZhangSanUtf8});
  });
  ASSERT_TRUE(site.program.Start());
  const auto result = peer.get();
  EXPECT_EQ(result.status, 0) << result.err << site.program.Output();
  EXPECT_THAT(result.out, HasSubstr("KA:\nAS: OK\nCT: Key for room 1203 made\nKC: 1\n"));
  EXPECT_THAT(result.out, HasSubstr("$2: 1A2B3C4D\n"));
  EXPECT_EQ(site.program.DbRows("SELECT GuestName FROM T_IssueCardRecord"),
            (std::vector<std::vector<std::string>>{{kZhangSanUtf8}}));
  EXPECT_THAT(site.program.LogLines(), Contains(HasSubstr("GN" + kZhangSanUtf8 + "|")));
  EXPECT_EQ(site.program.Stop(SIGTERM), 0) << site.program.Output();
}

// The server role: the controller connects; a second connection replaces the first; the test
// peer reads a card through it; a peer not among AllowedClients is refused.
TEST(FiasLink, ServerRole) {
  FiasSite site;
  const int port = testsupport::FreePort();
  site.WriteOptions("Port=" + std::to_string(port) + "\nRole=server\n");
  ASSERT_TRUE(site.program.Start());
  ASSERT_TRUE(site.program.WaitForStdout("FIAS 接口监听端口 " + std::to_string(port)));
  FiasController first, second;
  ASSERT_TRUE(first.Connect(port));
  EXPECT_EQ(Ids(first.Link()), kDescription);
  ASSERT_TRUE(second.Connect(port));
  EXPECT_EQ(Ids(second.Link()), kDescription);
  EXPECT_TRUE(first.ClosedByService());
  second.Close();

  const auto read = site.Peer(
      {"fias-pms", "--connect", "127.0.0.1:" + std::to_string(port), "--timeout", "20", "read"});
  EXPECT_EQ(read.status, 0) << read.err << site.program.Output();
  EXPECT_THAT(read.out, HasSubstr("KZ:\nAS: OK\nCT: Card 1A2B3C4D read\n"));
  EXPECT_THAT(site.program.LogLines(), Contains(HasSubstr("重新连接, 取代 127.0.0.1 的连接")));
  EXPECT_EQ(site.program.Stop(SIGTERM), 0) << site.program.Output();
}

// A stop with keys in flight does over FIAS what it does over XML: the card under way is
// finished and its KA goes out before LE; the key queued behind it is not cut and is answered
// BY, with no history row.
TEST(FiasLink, AStopAnswersTheKeyUnderWayAndCutsNoQueuedKey) {
  FiasSite site;
  site.WriteOptions("", "", "SaveDoorlockRecord=1\n");
  site.WriteSim(1, "[Timing]\nDelayMs=2000\n");
  ASSERT_TRUE(site.StartLinked());
  site.controller.Send("KR|KC1|RN1203|GD" + kDeparture + "|G#1|");
  site.controller.Send("KR|KC1|RN1204|GD" + kDeparture + "|G#2|");
  ASSERT_TRUE(site.program.WaitForLogLine("FIAS 收到: KR|KC1|RN1204|"));
  auto stopped = std::async(std::launch::async, [&] { return site.program.Stop(SIGTERM); });
  std::vector<std::string> records;
  while (auto record = site.controller.Next()) {
    records.push_back(record->Id + record->Field("G#").value_or("") +
                      record->Field("AS").value_or(""));
    if (record->Id == "LE") break;
  }
  EXPECT_EQ(records, (std::vector<std::string>{"KA1OK", "KA2BY", "LE"}));
  site.controller.Send("LE|");
  EXPECT_EQ(stopped.get(), 0) << site.program.Output();
  EXPECT_EQ(site.program.DbRows("SELECT RoomNo FROM T_IssueCardRecord"),
            (std::vector<std::vector<std::string>>{{"001203"}}));
  EXPECT_THAT(site.program.Stdout(), HasSubstr("接口监听服务器已经停止"));
}

// A server role port that can't be bound ends the start, as the XML port does.
TEST(FiasLink, AServerPortInUseEndsTheStart) {
  FiasSite site;
  testsupport::SilentServer taken;
  const int port = taken.Port();
  site.WriteOptions("Port=" + std::to_string(port) + "\nRole=server\n");
  site.program.Launch();
  EXPECT_EQ(site.program.WaitForExit(), 1);
  EXPECT_THAT(site.program.Stderr(), HasSubstr("FIAS: "));
  EXPECT_THAT(site.program.LogText(), HasSubstr("FIAS: "));
}

// The server role on the IPv6 loopback alone: the test peer reaches it as [::1]:PORT.
TEST(FiasLink, ServerRoleOnIpv6) {
  FiasSite site;
  const int port = testsupport::FreePort();
  site.WriteOptions("Port=" + std::to_string(port) + "\nRole=server\n", "ListenAddress=::1\n");
  site.program.Launch();
  ASSERT_TRUE(site.program.WaitForStdout("FIAS 接口监听端口 " + std::to_string(port)))
      << site.program.Output();
  const auto read = site.Peer(
      {"fias-pms", "--connect", "[::1]:" + std::to_string(port), "--timeout", "20", "read"});
  EXPECT_EQ(read.status, 0) << read.err << site.program.Output();
  EXPECT_THAT(read.out, HasSubstr("KZ:\nAS: OK\n"));
  EXPECT_EQ(site.program.Stop(SIGTERM), 0) << site.program.Output();
}

// The service manager's status line ends with the link's state and its counts.
TEST(FiasLink, StatusLineTellsTheLink) {
  NotifySocket manager;
  FiasSite site;
  site.WriteOptions();
  site.program.SetEnvironment("NOTIFY_SOCKET", manager.Path());
  ASSERT_TRUE(site.StartLinked());
  const auto key = site.Ask("KR|KC1|RN1203|GD" + kDeparture + "|");
  ASSERT_TRUE(key.has_value());
  const std::string linked =
      " | FIAS linked to 127.0.0.1:" + std::to_string(site.controller.Port()) +
      ", 1 key answered, 0 failed";
  EXPECT_TRUE(manager.NextWhere([&](const std::string& m) {
    return m.starts_with("STATUS=door on port ") && m.ends_with(linked);
  })) << site.program.Output();
  EXPECT_EQ(site.program.Stop(SIGTERM), 0) << site.program.Output();
}

// Settings that can't work end the start, naming the key.
TEST(FiasLink, BadSettingsEndTheStart) {
  FiasSite site;
  site.WriteOptions("LinkCheckMinutes=1\n");
  site.program.Launch();
  EXPECT_NE(site.program.WaitForExit(), 0);
  EXPECT_THAT(site.program.Stderr(), HasSubstr("Option.ini [FIAS] LinkCheckMinutes=1"));
}

}  // namespace
}  // namespace e2e
