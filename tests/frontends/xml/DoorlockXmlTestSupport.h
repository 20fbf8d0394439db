// Shared pieces of the door-lock handler tests: a connection that records what is written, a
// driver that records its calls and logs a line of its own, and a fixture that hands the handler
// test doubles for everything it works with.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "LogEntries.h"
#include "TestSupport.h"
#include "XmlServeSupport.h"
#include "frontends/xml/DoorlockXml.h"
#include "kinds/door/BaseDoorlockUnit.h"
#include "kinds/door/store/DoorlockRecordManagerUnit.h"
#include "log/LogFileUnit.h"
#include "settings/SysOptionUnit.h"
#include "text/CodePage.h"

namespace handlertest {

// A connection that keeps the bytes of every answer, or fails each write with `failure` when
// set (the door lock logs the failure's text).
struct TFakeConnection {
  void Deliver(const TXmlReply& reply) {
    if (!reply.Document) return;
    if (failure) {
      LogLine(log, *failure);
      return;
    }
    writes.push_back(AnswerBytes(*reply.Document));
  }
  std::vector<std::string> writes;
  std::optional<std::string> failure;
  const TLogFile* log = nullptr;
};

// A driver that answers with preset results, logs one line per operation as a real driver
// logs its reasons, and raises when told to.
class TFakeDoorlock : public TBaseDoorlock {
 public:
  bool IssueCard(const TEncoderCard& Card, uint64_t& CardNo) override {
    issues.push_back(Card);
    if (duringIssue) duringIssue();
    LogLine(log, "驱动:IssueCard");
    if (raise) throw std::runtime_error("encoder gone");
    if (cardNo) CardNo = *cardNo;
    return result;
  }
  bool ReadCard(uint64_t& CardNo) override {
    ++reads;
    LogLine(log, "驱动:ReadCard");
    if (raise) throw std::runtime_error("encoder gone");
    if (cardNo) CardNo = *cardNo;
    return result;
  }
  bool EraseCard() override {
    ++erases;
    LogLine(log, "驱动:EraseCard");
    if (raise) throw std::runtime_error("encoder gone");
    return result;
  }

  bool result = true;
  std::optional<uint64_t> cardNo;     // written to CardNo by IssueCard and ReadCard when set
  bool raise = false;                 // every operation raises after its log line
  std::function<void()> duringIssue;  // runs inside IssueCard, before it answers
  std::vector<TEncoderCard> issues;   // the cards IssueCard was given
  int reads = 0, erases = 0;
  const TLogFile* log = nullptr;  // where its lines go
};

// The time stamp of every log entry.
inline TDateTime LogNow() {
  return EncodeDateTime({2024, 5, 1, 12, 0, 0});
}

// A date-time as "yyyy-mm-dd hh:nn:ss".
inline std::string Text(TDateTime value) {
  return FormatDateTime("yyyy-mm-dd hh:nn:ss", value);
}

// A log in a fresh file for the test, which the front end, its encoder, the recording driver
// and the connection write to; the front end's encoder works with the
// fixture's parts: its settings, the recording driver (DoorlockDriver), no record store unless a
// test sets DoorlockRecordManager, and `Now`. The front end's keep-open flag is carried from one
// request to the next in KeepConnectionOpen.
class HandlerTest : public testing::Test {
 protected:
  void SetUp() override {
    Driver.log = &Log;
    Connection.log = &Log;
  }

  // What a handler of the fixture works with.
  TDoorlockParts Parts() {
    TDoorlockParts parts;
    parts.Driver = DoorlockDriver;
    parts.Store = DoorlockRecordManager;
    parts.Settings = &Settings;
    parts.Clock = [this] { return Now; };
    parts.Log = &Log;
    return parts;
  }

  // Runs one request through the front end over an encoder that carries it out at once, its
  // present moment `Now`; `busy`: the request waited past QueueTimeout. Raises when the request
  // ended without an answer by an error.
  void Handle(const std::string& request, bool busy = false) {
    xmltest::TAtOnceDevice<TDoorlockOperation, TDoorlockOutcome> encoder(
        [this](const TDoorlockOperation& operation) { return CarryOut(operation, Parts()); });
    encoder.Busy = busy;
    encoder.Log = &Log;
    TDoorlockXml xml(encoder.Submit(), Settings, &Log, KeepConnectionOpen.load());
    LastOutcome.reset();
    const TXmlReply reply = xmltest::ServeNow(xml, request);
    KeepConnectionOpen = xml.KeepOpen();
    Connection.Deliver(reply);
    if (reply.Error) throw std::runtime_error("the request ended without an answer");
    LastOutcome = reply.Outcome;
  }

  // The log's entries, time stamps removed. An entry may hold line breaks of its own.
  std::vector<std::string> Entries() const {
    std::vector<std::string> texts;
    for (testsupport::LogEntry& entry :
         testsupport::ParseLog(testsupport::ReadFile(Log.FileName()))) {
      EXPECT_EQ(entry.stamp, Text(LogNow())) << entry.text;
      texts.push_back(std::move(entry.text));
    }
    return texts;
  }

  testsupport::TempDir Dir;
  TLogFile Log{Dir.dir(), {}, LogNow};
  TSysOption Settings{""};
  TFakeDoorlock Driver;
  // The driver and store the encoder works with, and the front end's keep-open flag.
  TBaseDoorlock* DoorlockDriver = &Driver;
  TDoorlockRecordManager* DoorlockRecordManager = nullptr;
  std::atomic<bool> KeepConnectionOpen{false};
  TFakeConnection Connection;
  TDateTime Now = EncodeDateTime({2024, 6, 15, 9, 30, 0});
  // What the last request that Handle ran came to, as its front end reports it.
  std::optional<TOutcomeResult> LastOutcome;
};

// The answer of a request that ran no operation.
inline const std::string kEmptyResponse =
    "<DoorResponse><RequestID></RequestID><ResultCode></ResultCode><ResultMessage>"
    "</ResultMessage><CardNo>0</CardNo></DoorResponse>";

// An "IssueCard" request with these children, in order (position 0 first; each value is
// inserted as written, so it may hold references and markup).
inline std::string IssueRequest(const std::vector<std::string>& children) {
  static const char* names[] = {"RequestID",    "RegisterId",   "BuildingCode", "FloorCode",
                                "RoomCode",     "GuestName",    "CheckInDate",  "CheckInTime",
                                "CheckOutDate", "CheckOutTime", "IsCopy",       "KeepOpen"};
  std::string xml = "<DoorRequest type=\"IssueCard\">";
  for (size_t i = 0; i < children.size(); ++i) {
    const std::string name = i < std::size(names) ? names[i] : "Extra";
    xml += "<" + name + ">" + children[i] + "</" + name + ">";
  }
  return xml + "</DoorRequest>";
}

// The children of a typical issue request: room 01-02-03, stay 2008-05-01 14:00 to
// 2008-05-03 12:00, a new card, no keep-open element.
inline std::vector<std::string> IssueFields() {
  return {"Q1",         "R001",     "01",         "02",       "03", "张三",
          "2008-05-01", "14:00:00", "2008-05-03", "12:00:00", "0"};
}

}  // namespace handlertest
