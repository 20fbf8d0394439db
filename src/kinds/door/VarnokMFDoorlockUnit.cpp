#include "kinds/door/VarnokMFDoorlockUnit.h"

#include <utility>

#include "kinds/door/CardTime.h"
#include "kinds/door/OptionUnit.h"
#include "log/LogFileUnit.h"
#include "text/CodePage.h"
#include "text/StringUtils.h"

namespace {

// The status code in the low 8 bits of a card operation's result.
int32_t CardStatus(int32_t result) {
  return static_cast<int32_t>(static_cast<uint32_t>(result) & 0xFFu);
}

}  // namespace

TVarnokMFDoorlock::TVarnokMFDoorlock(const TNewICFunctions& Library, const TOption* Options,
                                     std::string CodeSet, const TLogFile* Log)
    : Library_(Library), Options_(Options), CodeSet_(std::move(CodeSet)), Log_(Log) {}

void TVarnokMFDoorlock::ShowOptions() {
  if (OptionsWindow) OptionsWindow();
}

bool TVarnokMFDoorlock::OpenPort() {
  int32_t status = Library_.OpenPort();
  PortOpen_ = status == 0;
  if (status == 0) {
    LogLine(Log_, "端口打开成功");
    return true;
  }
  LogLine(Log_, "端口打开失败" + StatusText(status));
  return false;
}

// After a card call the beep comes on its status alone, as CallSequences states: a driver host
// makes it with the card call. A change to when it comes changes CallSequences with it.
void TVarnokMFDoorlock::Beep() {
  Library_.BeepNow();
}

bool TVarnokMFDoorlock::ClosePort() {
  Library_.ClosePort();
  PortOpen_ = false;
  return true;
}

bool TVarnokMFDoorlock::IssueCard(const TEncoderCard& Card, uint64_t& CardNo) {
  CheckCardTime(Card.StartTime, "开始时间", Log_);
  CheckCardTime(Card.EndTime, "结束时间", Log_);
  bool loss = Options_ != nullptr ? Options_->Loss : true;
  const TStay& stay = Card.Stay;
  std::string data = codepage::ToCodeSet(CardData(stay.BuildingCode, stay.FloorCode, stay.RoomCode,
                                                  Card.StartTime, Card.EndTime, loss),
                                         CodeSet_);
  TDriverBuffer cardNo;
  int32_t status = CardStatus(Library_.IssueData(data.c_str(), cardNo.data(), 1));
  if (!BuffersIntact("IssueData", {&cardNo}, Log_)) return false;
  if (status != 0) {
    LogLine(Log_, "发卡失败" + StatusText(status));
    return false;
  }
  Beep();
  // A card written with a number that is none still opens the door: it is issued as card 0.
  const std::optional<uint64_t> number = ReturnedCardNo(cardNo, "已写卡");
  CardNo = number.value_or(0);
  if (number) LogLine(Log_, "发卡成功,卡号为:" + std::to_string(CardNo));
  return true;
}

bool TVarnokMFDoorlock::ReadCard(uint64_t& CardNo) {
  std::string content;
  return ReadCardContent(CardNo, content);
}

bool TVarnokMFDoorlock::ReadCardContent(uint64_t& CardNo, std::string& Content) {
  Content.clear();
  TDriverBuffer content;
  TDriverBuffer cardNo;
  int32_t status = CardStatus(Library_.ReadData(content.data(), cardNo.data(), 1));
  if (!BuffersIntact("ReadData", {&content, &cardNo}, Log_)) return false;
  if (status != 0) {
    LogLine(Log_, "读卡失败" + StatusText(status));
    return false;
  }
  Beep();
  const std::string text = BufferText(content, CodeSet_);
  LogLine(Log_, "读取卡片内容：" + text);
  // A card whose number is none is not read: there is no number to answer with.
  const std::optional<uint64_t> number = ReturnedCardNo(cardNo, "读卡失败");
  if (!number) return false;
  CardNo = *number;
  Content = text;
  LogLine(Log_, "读卡成功,卡号为:" + std::to_string(CardNo));
  return true;
}

std::optional<uint64_t> TVarnokMFDoorlock::ReturnedCardNo(const TDriverBuffer& buffer,
                                                          const char* Outcome) const {
  const std::string text = BufferText(buffer, CodeSet_);
  std::optional<uint64_t> number = CardNoFromHex(text);
  // The number as the encoder gave it stays in the log, where the desk can find it.
  if (!number) LogLine(Log_, std::string(Outcome) + ",卡号无效:'" + text + "'");
  return number;
}

bool TVarnokMFDoorlock::EraseCard() {
  TDriverBuffer buffer;
  int32_t status = CardStatus(Library_.CancelCard(buffer.data(), 1));
  if (!BuffersIntact("CancelCard", {&buffer}, Log_)) return false;
  if (status != 0) {
    LogLine(Log_, "注销卡失败: " + StatusText(status));
    return false;
  }
  LogLine(Log_, "注销卡成功");
  Beep();
  return true;
}

std::string TVarnokMFDoorlock::StatusText(int32_t Code) {
  switch (Code) {
    case 0:
      return "成功";
    case 1:
      return "无卡";
    case 2:
      return "卡错误";
    case 3:
      return "密码错误";
    case 4:
      return "串口通讯错误";
    case 5:
      return "授权错误";
    case 7:
      return "新卡";
    case 10:
      return "数据错误";
    case 11:
      return "配置文件有误";
    default:
      return "";
  }
}

std::string TVarnokMFDoorlock::CardData(const std::string& BuildingCode,
                                        const std::string& FloorCode, const std::string& RoomCode,
                                        TDateTime StartTime, TDateTime EndTime, bool Loss) {
  return "T0|R" + BuildingCode + "-" + FloorCode + "-" + RoomCode + "|S0|D" +
         FormatDateTime("yymmddhhnn", StartTime) + "|O" + FormatDateTime("yymmddhhnn", EndTime) +
         (Loss ? "|L1" : "|L0");
}

std::optional<uint64_t> TVarnokMFDoorlock::CardNoFromHex(const std::string& Text) {
  return ParseHex(Text);
}
