// The rows the kinds supply: what the host does by kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <typeinfo>

#include "LogCapture.h"
#include "TestSupport.h"

#include "frontends/xml/DoorlockXml.h"
#include "frontends/xml/HandXml.h"
#include "frontends/xml/MemberXml.h"
#include "frontends/xml/PoliceXml.h"
#include "frontends/xml/XmlKinds.h"
#include "kinds/door/BaseDoorlockUnit.h"
#include "kinds/door/DoorlockKind.h"
#include "kinds/door/EncoderLibrary.h"
#include "kinds/hand/HandDLL.h"
#include "kinds/member/MemberDLL.h"
#include "kinds/police/PoliceDLL.h"
#include "run/KindRows.h"
#include "settings/SysOptionUnit.h"

namespace {

// Serves one request through a kind's front end over its device and waits for the reply.
TXmlReply Serve(TXmlKindService& service, const std::string& request) {
  std::promise<TXmlReply> reply;
  service.Serve(
      request, [] { return true; }, [&reply](TXmlReply r) { reply.set_value(r); });
  return reply.get_future().get();
}

// An issue request that carries the keep-open element.
const char* const kKeepOpenIssue =
    "<DoorRequest type=\"IssueCard\"><RequestID/><RegisterId/><BuildingCode>01</BuildingCode>"
    "<FloorCode>02</FloorCode><RoomCode>03</RoomCode><GuestName/><CheckInDate>2024-06-15"
    "</CheckInDate><CheckInTime>09:00:00</CheckInTime><CheckOutDate>2024-06-17</CheckOutDate>"
    "<CheckOutTime>12:00:00</CheckOutTime><IsCopy>0</IsCopy><KeepOpen>1</KeepOpen>"
    "</DoorRequest>";

// The run's parts a device is built over: settings with a port per kind, no record store.
TDeviceNeeds Needs(const TSysOption& settings, const std::string& directory = "") {
  TDeviceNeeds needs;
  needs.Directory = directory;
  needs.Settings = &settings;
  return needs;
}

TEST(KindRows, EachKindHasItsTitlePortHandlerAndConnectionRule) {
  TSysOption settings("");
  for (int32_t kind : {1, 2, 3, 4}) settings.SetPort(KindRow(kind)->Port, 1000 + kind);

  const struct {
    int32_t kind;
    const char* title;
    const char* startLine;
    // The port's key in [SysOption] and its default: what installed settings files hold.
    const char* portKey;
    int portDefault;
    int port;
    const std::type_info& handler;
    bool keepOpen;
    // Whether an answer that could not be delivered after its request is logged.
    bool logsWriteFailure;
  } cases[] = {
      {1, "VorsaTavik门锁接口", "门锁接口监听服务器已经启动...", "DoorlockPortNo", 8886, 1001,
       typeid(TDoorlockXml), true, true},
      {2, "VorsaTavik公安接口", "公安接口监听服务器已经启动...", "PolicePortNo", 8885, 1002,
       typeid(TPoliceXml), false, false},
      {3, "VorsaTavik会员卡接口", "会员卡接口监听服务器已经启动...", "MemberPortNo", 8883, 1003,
       typeid(TMemberXml), false, false},
      {4, "VorsaTavik手牌接口", "手牌接口监听服务器已经启动...", "HandPortNo", 8886, 1004,
       typeid(THandXml), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const TKindRow* row = KindRow(c.kind);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->Title, c.title);
    EXPECT_STREQ(row->StartLine, c.startLine);
    EXPECT_STREQ(row->Port.Name, c.portKey);
    EXPECT_EQ(row->Port.Default, c.portDefault);
    EXPECT_EQ(KindPort(*row, settings), c.port);
    const std::unique_ptr<TDevice> device = row->CreateDevice(Needs(settings));
    const std::unique_ptr<TXmlKindService> service =
        XmlServiceFor(*row, *device, settings, nullptr);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(typeid(*service), c.handler);
    // An issue request that asks for the connection to stay open: only the door-lock kind
    // keeps it.
    EXPECT_EQ(Serve(*service, kKeepOpenIssue).KeepOpen, c.keepOpen);
    EXPECT_FALSE(device->HasDriver());
    device->ShowOptions();  // no driver: nothing happens
    testsupport::LogCapture log;
    if (const auto failed = FailedWriteRule(service->FailedWrites(), log.File()))
      failed("Connection reset by peer");
    EXPECT_EQ(log.Lines(), c.logsWriteFailure ? std::vector<std::string>{"Connection reset by peer"}
                                              : std::vector<std::string>{});
  }
  EXPECT_EQ(KindRow(0), nullptr);
  EXPECT_EQ(KindRow(5), nullptr);
}

// A door-lock driver that counts the cards it was asked to read.
struct TCountingDoorlock : TBaseDoorlock {
  bool ReadCard(uint64_t& CardNo) override {
    CardNo = ++Reads;
    return true;
  }
  int Reads = 0;
};

// Two devices of one kind over the same run's parts are values of their own: a request reaches
// only its own device's driver, and the keep-open element sets only its own device's flag.
TEST(KindRows, DevicesOfAKindAreValuesOfTheirOwn) {
  const TSysOption settings("");
  TCountingDoorlock firstDriver, secondDriver;
  const std::unique_ptr<TDevice> first = DoorlockKindRow().CreateDevice(Needs(settings));
  const std::unique_ptr<TDevice> second = DoorlockKindRow().CreateDevice(Needs(settings));
  DoorlockDevice(*first).Use(&firstDriver);
  DoorlockDevice(*second).Use(&secondDriver);
  const auto firstXml = XmlServiceFor(DoorlockKindRow(), *first, settings, nullptr);
  const auto secondXml = XmlServiceFor(DoorlockKindRow(), *second, settings, nullptr);

  Serve(*firstXml, kKeepOpenIssue);
  EXPECT_TRUE(dynamic_cast<TDoorlockXml&>(*firstXml).KeepOpen());
  EXPECT_FALSE(dynamic_cast<TDoorlockXml&>(*secondXml).KeepOpen());

  Serve(*secondXml, "<r type=\"ReadCard\"/>");
  Serve(*secondXml, "<r type=\"ReadCard\"/>");
  Serve(*firstXml, "<r type=\"ReadCard\"/>");
  EXPECT_EQ(firstDriver.Reads, 1);
  EXPECT_EQ(secondDriver.Reads, 2);
}

// Each kind's device installs its driver from the installation's library; once uninstalled,
// it has none again, never one left on the freed library.
TEST(KindRows, UninstallingADriverEmptiesItsReference) {
  const struct {
    int32_t kind;
    const char* library;
  } cases[] = {
      {1, NewICDLLFileName},
      {2, PoliceDLLFileName},
      {3, MemberDLLFileName},
      {4, HandDLLFileName},
  };
  const TSysOption settings("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    testsupport::TempDir dir;
    std::filesystem::copy_file(std::filesystem::path(DOORLOCK_BIN_DIR) / c.library,
                               dir.path() / c.library);
    testsupport::LogCapture log;
    const std::unique_ptr<TDevice> device =
        KindRow(c.kind)->CreateDevice(Needs(settings, dir.dir()));
    EXPECT_FALSE(device->HasDriver());
    device->Install();
    EXPECT_TRUE(device->HasDriver());
    device->Uninstall();
    EXPECT_FALSE(device->HasDriver());
  }
}

}  // namespace
