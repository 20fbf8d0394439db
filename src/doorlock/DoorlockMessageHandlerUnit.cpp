#include "doorlock/DoorlockMessageHandlerUnit.h"

#include <optional>
#include <pugixml.hpp>
#include <stdexcept>
#include <string_view>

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

// The text content of an element: every piece of text and CDATA inside it, in document order,
// nested elements included. A comment inside a value does not cut it short.
void AppendText(const pugi::xml_node& node, std::string& text) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      text += child.value();
    else if (child.type() == pugi::node_element)
      AppendText(child, text);
  }
}

std::string Value(const pugi::xml_node& element) {
  std::string text;
  AppendText(element, text);
  return text;
}

// The text of a required position.
std::string Required(const pugi::xml_node& root, int position) {
  const pugi::xml_node child = ChildAt(root, position);
  if (!child) throw ERequestError("List index out of bounds (" + std::to_string(position) + ")");
  return Value(child);
}

// Parse options of a request. No DOCTYPE processing: only the predefined entities and
// character references are decoded, an entity the request declares itself stays as written,
// and nothing outside the text is ever read. Whitespace between elements is dropped, but an
// element whose whole value is blanks keeps them. Parsed as a fragment so that text or a
// second element beside the root is seen and refused (pugixml would drop or accept them).
constexpr unsigned kParseOptions = (pugi::parse_default & ~pugi::parse_doctype) |
                                   pugi::parse_ws_pcdata_single | pugi::parse_fragment;

// The one element at the top of a parsed request; raises when there is none, more than one,
// or text beside it.
pugi::xml_node RootOf(const pugi::xml_document& document) {
  pugi::xml_node root;
  for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
      throw ERequestError("Invalid request document: text outside the root element");
    if (node.type() != pugi::node_element) continue;
    if (root) throw ERequestError("Invalid request document: more than one root element");
    root = node;
  }
  if (!root) throw ERequestError("Invalid request document: no root element");
  return root;
}

// The `type` attribute, found without regard to letter case, trimmed.
std::string RequestType(const pugi::xml_node& root) {
  for (const pugi::xml_attribute& attribute : root.attributes())
    if (SameText(attribute.name(), "type")) return Trim(attribute.value());
  return {};
}

// Whether a text that reads as a number is not zero; empty when it is no number. Numbers are
// decimal with an optional sign, fraction and exponent ("1", "-1", "0.5", "1e3"), or
// hexadecimal after "$" or "0x". A number is zero exactly when all its digits are, so no
// number is too large or too small to tell.
std::optional<bool> NumberIsNonZero(std::string_view text) {
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  auto isHex = [&](char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  size_t pos = 0;
  bool nonZero = false;
  const size_t hexStart = text.starts_with('$') ? 1 : SameText(text.substr(0, 2), "0x") ? 2 : 0;
  if (hexStart > 0) {
    if (text.size() == hexStart) return std::nullopt;
    for (pos = hexStart; pos < text.size(); ++pos) {
      if (!isHex(text[pos])) return std::nullopt;
      nonZero = nonZero || text[pos] != '0';
    }
    return nonZero;
  }
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  size_t digits = 0;
  for (; pos < text.size() && isDigit(text[pos]); ++pos, ++digits)
    nonZero = nonZero || text[pos] != '0';
  if (pos < text.size() && text[pos] == '.')
    for (++pos; pos < text.size() && isDigit(text[pos]); ++pos, ++digits)
      nonZero = nonZero || text[pos] != '0';
  if (digits == 0) return std::nullopt;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const size_t exponentStart = pos;
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    if (pos == exponentStart) return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  return nonZero;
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
  if (const std::optional<bool> number = NumberIsNonZero(Trim(text))) return *number;
  return SameText(text, "True");
}

TDoorlockMessageHandler::TDoorlockMessageHandler(TClock clock) : Clock_(std::move(clock)) {}

void TDoorlockMessageHandler::HandleRequest(TConnection& connection, const std::string& request) {
  LogLine("收到消息: \r\n" + request);
  pugi::xml_document document;
  TResponse response;
  const pugi::xml_parse_result parsed =
      document.load_buffer(request.data(), request.size(), kParseOptions, pugi::encoding_utf8);
  if (!parsed)
    throw ERequestError(std::string("Invalid request document: ") + parsed.description());
  const pugi::xml_node root = RootOf(document);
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
    KeepConnectionOpen = RequestBool(Value(keepOpen));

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
  } catch (...) {
    LogLine("Unknown error while writing the response");
  }
}
