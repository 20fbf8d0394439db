#include "doorlock/DoorlockMessageHandlerUnit.h"

#include <cerrno>
#include <cstdlib>
#include <pugixml.hpp>
#include <stdexcept>

#include "doorlock/DoorlockRecordManagerUnit.h"
#include "driver/BaseDoorlockUnit.h"
#include "log/LogFileUnit.h"
#include "settings/SysOptionUnit.h"
#include "text/StringUtils.h"

std::atomic<bool> KeepConnectionOpen{false};

namespace {

// An error of the request as a whole: it ends without an answer.
class ERequestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The root's child element at a position; element children only, so whitespace, comments,
// processing instructions and any text between the elements do not count.
pugi::xml_node ChildAt(const pugi::xml_node& root, int position) {
  int index = 0;
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (index++ == position) return child;
  }
  return {};
}

// The text of a required position.
std::string Required(const pugi::xml_node& root, int position) {
  const pugi::xml_node child = ChildAt(root, position);
  if (!child) throw ERequestError("List index out of bounds (" + std::to_string(position) + ")");
  return child.text().get();
}

// The `type` attribute, found without regard to letter case, trimmed.
std::string RequestType(const pugi::xml_node& root) {
  for (const pugi::xml_attribute& attribute : root.attributes())
    if (SameText(attribute.name(), "type")) return Trim(attribute.value());
  return {};
}

const TSysOption& Settings() {
  static const TSysOption defaults("");
  return SysOption != nullptr ? *SysOption : defaults;
}

}  // namespace

std::string TResponse::ToXml() const {
  return "<DoorResponse><RequestID>" + RequestID + "</RequestID><ResultCode>" + ResultCode +
         "</ResultCode><ResultMessage>" + ResultMessage + "</ResultMessage><CardNo>" +
         std::to_string(CardNo) + "</CardNo></DoorResponse>";
}

bool RequestBool(const std::string& text) {
  // A whole number, as the conversion to a number would read it.
  const std::string trimmed = Trim(text);
  if (!trimmed.empty()) {
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(trimmed.c_str(), &end, 10);
    if (end != nullptr && *end == '\0' && errno == 0) return number != 0;
    if (trimmed.size() > 2 && (trimmed[0] == '$' || SameText(trimmed.substr(0, 2), "0x"))) {
      const size_t skip = trimmed[0] == '$' ? 1 : 2;
      const unsigned long long hex = std::strtoull(trimmed.c_str() + skip, &end, 16);
      if (*end == '\0' && errno == 0) return hex != 0;
    }
  }
  if (SameText(text, "True")) return true;
  return false;
}

TDoorlockMessageHandler::TDoorlockMessageHandler(TClock clock) : Clock_(std::move(clock)) {}

void TDoorlockMessageHandler::HandleRequest(TConnection& connection, const std::string& request) {
  LogLine("收到消息: \r\n" + request);
  pugi::xml_document document;
  TResponse response;
  // No DOCTYPE processing: only the predefined entities and character references are decoded,
  // and nothing outside the text is ever read.
  const pugi::xml_parse_result parsed =
      document.load_buffer(request.data(), request.size(),
                           pugi::parse_default & ~pugi::parse_doctype, pugi::encoding_utf8);
  if (!parsed)
    throw ERequestError(std::string("Invalid request document: ") + parsed.description());
  const pugi::xml_node root = document.document_element();
  if (!root) throw ERequestError("Invalid request document: no root element");
  const std::string type = RequestType(root);
  LogLine("执行操作->");

  int64_t cardNo = 0;
  bool known = true;
  if (type == "IssueCard") {
    const bool ok = DoIssueCard(root, cardNo);
    response.ResultCode = ok ? "200" : "500";
    response.ResultMessage = ok ? "发卡成功" : "发卡失败";
    response.CardNo = cardNo;
    LogLine("房间(" + Required(root, 4) + (ok ? ")发卡成功" : ")发卡失败"));
  } else if (type == "ReadCard") {
    const bool ok = DoReadCard(cardNo);
    response.ResultCode = ok ? "200" : "500";
    response.ResultMessage = ok ? "读卡成功" : "读卡失败";
    if (ok) response.CardNo = cardNo;
    LogLine(ok ? "读卡成功，卡号为：" + std::to_string(cardNo) : std::string("读卡失败"));
  } else if (type == "EraseCard") {
    const bool ok = DoEraseCard();
    response.ResultCode = ok ? "200" : "500";
    response.ResultMessage = ok ? "注销卡成功 " : "注销卡失败 ";
    LogLine(ok ? "注销卡成功" : "注销卡失败");
  } else {
    known = false;
  }
  if (known) SendResponse(connection, response);
  LogLine("返回数据:" + response.ToXml());
  LogLine("完成一次操作");
}

bool TDoorlockMessageHandler::DoIssueCard(const pugi::xml_node& root, int64_t& CardNo) {
  const TSysOption& settings = Settings();
  const std::string RegisterId = Required(root, 1);
  const std::string BuildingCode = Required(root, 2);
  const std::string FloorCode = Required(root, 3);
  const std::string RoomCode = Required(root, 4);
  const std::string GuestName = Required(root, 5);
  const std::string checkIn = Required(root, 6) + " " + Required(root, 7);
  const TDateTime CheckInTime = IncMinute(StrToDateTime(checkIn), -settings.DelayMinutes);
  const std::string checkOut = Required(root, 8) + " " + Required(root, 9);
  const TDateTime CheckOutTime = IncMinute(StrToDateTime(checkOut), settings.DelayMinutes2);
  const bool IsCopy = RequestBool(Required(root, 10));
  if (const pugi::xml_node keepOpen = ChildAt(root, 11))
    KeepConnectionOpen = RequestBool(keepOpen.text().get());

  const std::string RoomNo = BuildingCode + FloorCode + RoomCode;
  TDateTime StartTime = CheckInTime;
  if (settings.UseNativeDoorlockDb) {
    if (IsCopy) {
      StartTime = DoorlockRecordManager ? DoorlockRecordManager->GetLastCheckInTime(RoomNo) : 0;
      if (StartTime == 0) {
        StartTime = IncMinute(Clock_(), -settings.DelayMinutes);
        if (DoorlockRecordManager) DoorlockRecordManager->InsertRoom(RoomNo, StartTime);
      }
    } else {
      StartTime = IncMinute(Clock_(), -settings.DelayMinutes);
    }
  }

  bool result = false;
  if (DoorlockDriver != nullptr)
    result = DoorlockDriver->IssueCard(RegisterId, BuildingCode, FloorCode, RoomCode, GuestName,
                                       StartTime, CheckOutTime, IsCopy, CardNo);

  if (result && settings.UseNativeDoorlockDb && !IsCopy && DoorlockRecordManager)
    DoorlockRecordManager->UpdateLastCheckInTime(RoomNo, StartTime);
  if (settings.SaveDoorlockRecord && DoorlockRecordManager)
    DoorlockRecordManager->AddIssueCardRecord(RegisterId, std::to_string(CardNo), RoomNo, 1,
                                              StartTime, CheckInTime, CheckOutTime, IsCopy,
                                              GuestName, Clock_());
  return result;
}

bool TDoorlockMessageHandler::DoReadCard(int64_t& CardNo) {
  return DoorlockDriver != nullptr && DoorlockDriver->ReadCard(CardNo);
}

bool TDoorlockMessageHandler::DoEraseCard() {
  return DoorlockDriver != nullptr && DoorlockDriver->EraseCard();
}

void TDoorlockMessageHandler::SendResponse(TConnection& connection, const TResponse& response) {
  try {
    std::string bytes = response.ToXml();
    bytes.push_back('\0');
    connection.Write(bytes);
  } catch (const std::exception& e) {
    LogLine(e.what());
  }
}
