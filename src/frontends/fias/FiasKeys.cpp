#include "frontends/fias/FiasKeys.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "text/CodePage.h"
#include "text/StringUtils.h"
#include "text/Utf8.h"

namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int Number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// "YYMMDD" as the day it names (years 2000-2099).
std::optional<TDateTime> FiasDay(const std::string& text) {
  if (text.size() != 6 || !AllDigits(text)) return std::nullopt;
  TDateTimeParts parts;
  parts.Year = 2000 + Number(text.substr(0, 2));
  parts.Month = Number(text.substr(2, 2));
  parts.Day = Number(text.substr(4, 2));
  if (!IsValidDateTime(parts)) return std::nullopt;
  return EncodeDateTime(parts);
}

// A time of day as minutes and seconds after midnight, from "HHMMSS" (TI) or "HH:MM" (DT).
std::optional<TDateTime> FiasTimeOfDay(const std::string& text, bool withColon) {
  std::string digits;
  if (withColon) {
    if (text.size() != 5 || text[2] != ':') return std::nullopt;
    digits = text.substr(0, 2) + text.substr(3, 2) + "00";
  } else {
    digits = text;
  }
  if (digits.size() != 6 || !AllDigits(digits)) return std::nullopt;
  const int hour = Number(digits.substr(0, 2)), minute = Number(digits.substr(2, 2)),
            second = Number(digits.substr(4, 2));
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return (hour * 3600 + minute * 60 + second) / 86400.0;
}

TDateTime DayOf(TDateTime value) {
  TDateTimeParts parts = DecodeDateTime(value);
  parts.Hour = parts.Minute = parts.Second = parts.MSec = 0;
  return EncodeDateTime(parts);
}

// The most bytes CT may hold on the link.
constexpr size_t kClearTextBytes = 40;

// The longest start of the text, ending where a character ends, whose bytes in the link's code
// page are at most as many as CT allows.
std::string ClearTextCut(const std::string& text, const std::string& codePage) {
  // Nearly every text fits as it is: one conversion.
  if (codepage::Convert(text, "UTF-8", codePage).size() <= kClearTextBytes) return text;
  // Where each character after the first begins, and the end; a character is one byte at least,
  // so no more than the allowed bytes' count of characters can fit.
  std::vector<size_t> ends;
  for (size_t i = 1; i <= text.size() && ends.size() < kClearTextBytes; ++i)
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ends.push_back(i);
  size_t fits = 0;
  for (const size_t end : ends) {
    const std::string_view start(text.data(), end);
    if (codepage::Convert(start, "UTF-8", codePage).size() > kClearTextBytes) break;
    fits = end;
  }
  return text.substr(0, fits);
}

std::string Hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
  return text;
}

// The room and end a read card's content shows ("T0|R00-12-03|S0|D...|O2612201100|L1").
struct TCardContent {
  std::optional<TCardRoom> Room;
  std::string EndDate;  // YYMMDD
  std::string EndTime;  // HH:MM
};

TCardContent ReadContent(const std::string& content) {
  TCardContent card;
  size_t pos = 0;
  while (pos <= content.size()) {
    size_t end = content.find('|', pos);
    if (end == std::string::npos) end = content.size();
    const std::string field = content.substr(pos, end - pos);
    if (field.size() > 1 && field[0] == 'R') {
      const size_t first = field.find('-', 1);
      const size_t second = first == std::string::npos ? first : field.find('-', first + 1);
      if (second != std::string::npos)
        card.Room =
            TCardRoom{field.substr(1, first - 1), field.substr(first + 1, second - first - 1),
                      field.substr(second + 1)};
    } else if (field.size() == 11 && field[0] == 'O' && AllDigits(field.substr(1))) {
      card.EndDate = field.substr(1, 6);
      card.EndTime = field.substr(7, 2) + ":" + field.substr(9, 2);
    }
    pos = end + 1;
  }
  return card;
}

}  // namespace

std::string AnswerStatus(TOutcomeResult result) {
  switch (result) {
    case TOutcomeResult::Done:
      return "OK";
    case TOutcomeResult::Busy:
      return "BY";
    case TOutcomeResult::Failed:
      return "RY";
    case TOutcomeResult::Refused:
      break;
  }
  return "UR";
}

TFiasRoomMap::TFiasRoomMap(const TFiasSettings& settings) : Settings_(settings) {}

std::optional<TCardRoom> TFiasRoomMap::CardRoom(const std::string& pmsRoom) const {
  for (const auto& [number, room] : Settings_.Rooms)
    if (SameText(number, pmsRoom)) return room;
  // The default rule: 1 or 2 digits of floor, 2 letters or digits of room.
  if (pmsRoom.size() < 3 || pmsRoom.size() > 4) return std::nullopt;
  const std::string floor = pmsRoom.substr(0, pmsRoom.size() - 2);
  const std::string room = pmsRoom.substr(pmsRoom.size() - 2);
  if (!AllDigits(floor) || !IsAlnum(room[0]) || !IsAlnum(room[1])) return std::nullopt;
  return TCardRoom{Settings_.Building, floor.size() == 1 ? "0" + floor : floor, room};
}

std::string TFiasRoomMap::PmsRoom(const TCardRoom& room) const {
  for (const auto& [number, mapped] : Settings_.Rooms)
    if (mapped == room) return number;
  if (room.BuildingCode == Settings_.Building && room.FloorCode.size() == 2 &&
      AllDigits(room.FloorCode) && room.RoomCode.size() == 2)
    return (room.FloorCode[0] == '0' ? room.FloorCode.substr(1) : room.FloorCode) + room.RoomCode;
  return room.BuildingCode + "-" + room.FloorCode + "-" + room.RoomCode;
}

TFiasKeys::TFiasKeys(const TFiasSettings& settings, int encoderCount)
    : Settings_(settings), EncoderCount_(encoderCount), Rooms_(settings) {}

bool TFiasKeys::IsKeyRecord(const TFiasRecord& record) {
  return record.Id == "KR" || record.Id == "KD" || record.Id == "KZ";
}

std::optional<int> TFiasKeys::Encoder(const std::optional<std::string>& keyCoder) const {
  // Without KC: the first encoder; an empty KC names none.
  if (!keyCoder) return 1;
  if (keyCoder->empty()) return std::nullopt;
  for (const auto& [id, encoder] : Settings_.KeyCoders)
    if (SameText(id, *keyCoder)) return encoder;
  if (!AllDigits(*keyCoder) || keyCoder->size() > 8) return std::nullopt;
  const int number = Number(*keyCoder);
  if (number < 1 || number > EncoderCount_) return std::nullopt;
  return number;
}

TKeyCall TFiasKeys::Read(const TFiasRecord& record, TDateTime now) const {
  TKeyCall call;
  const std::optional<int> encoder = Encoder(record.Field("KC"));
  if (!encoder) {
    call.Refusal = TKeyRefusal::UnknownKeyCoder;
    return call;
  }
  if (record.Id == "KZ") {
    call.EncoderNo = *encoder;
    call.Operation = TReadCard{};
    return call;
  }
  // KR: one card for the stay.
  const std::string keyType = record.Field("KT").value_or("N");
  if (record.Id == "KR" && keyType != "N" && keyType != "D") {
    call.Refusal = TKeyRefusal::OneShotKey;
    return call;
  }
  const std::optional<TCardRoom> room = Rooms_.CardRoom(record.Field("RN").value_or(""));
  if (!room) {
    call.Refusal = TKeyRefusal::UnreadableRoom;
    return call;
  }
  if (record.Id == "KD") {
    // A checkout: recorded by the encoder, in order with its cards; no card is touched.
    call.EncoderNo = *encoder;
    call.Operation = TCheckout{{record.Field("G#").value_or(""), room->BuildingCode,
                                room->FloorCode, room->RoomCode, record.Field("GN").value_or("")}};
    return call;
  }
  const auto arrival = record.Field("GA");
  const auto departure = record.Field("GD");
  const auto timeOfDay = record.Field("TI");
  const auto departureTime = record.Field("DT");
  const std::optional<TDateTime> inDay = arrival ? FiasDay(*arrival) : DayOf(now);
  const std::optional<TDateTime> inTime =
      timeOfDay ? FiasTimeOfDay(*timeOfDay, false) : now - DayOf(now);
  const std::optional<TDateTime> outDay = departure ? FiasDay(*departure) : std::nullopt;
  const std::optional<TDateTime> outTime =
      departureTime ? FiasTimeOfDay(*departureTime, true) : Settings_.CheckoutMinutes / 1440.0;
  if (!inDay || !inTime || !outDay || !outTime) {
    call.Refusal = TKeyRefusal::UnreadableDate;
    return call;
  }
  // A card for a stay that is over, or that ends before it begins, would never open the door.
  const TDateTime checkIn = *inDay + *inTime, checkOut = *outDay + *outTime;
  if (!(checkOut > now)) {
    call.Refusal = TKeyRefusal::DeparturePast;
    return call;
  }
  if (!(checkOut > checkIn)) {
    call.Refusal = TKeyRefusal::ArrivalAfterDeparture;
    return call;
  }
  TIssueCard card;
  card.Stay.RegisterId = record.Field("G#").value_or("");
  card.Stay.BuildingCode = room->BuildingCode;
  card.Stay.FloorCode = room->FloorCode;
  card.Stay.RoomCode = room->RoomCode;
  card.Stay.GuestName = record.Field("GN").value_or("");
  card.CheckInTime = checkIn;
  card.CheckOutTime = checkOut;
  card.IsCopy = keyType == "D";
  // TI is when the PMS sent the key, not when the stay began: a duplicate takes the start of
  // the room's new key, so that neither shuts the other out.
  card.KeepsRoomStart = true;
  call.EncoderNo = *encoder;
  call.Operation = std::move(card);
  return call;
}

std::string TFiasKeys::ClearText(const TFiasRecord& request, const TKeyCall& call,
                                 const TDoorlockOutcome& outcome) const {
  const bool zh = Settings_.Language == TFiasSettings::TLanguage::Chinese;
  const std::string room = request.Field("RN").value_or("");
  switch (call.Refusal) {
    case TKeyRefusal::UnknownKeyCoder:
      return zh ? "编码器未知: " + request.Field("KC").value_or("")
                : "Unknown key coder " + request.Field("KC").value_or("");
    case TKeyRefusal::OneShotKey:
      return zh ? "不支持此卡类型: " + request.Field("KT").value_or("")
                : "Key type " + request.Field("KT").value_or("") + " not supported";
    case TKeyRefusal::UnreadableRoom:
      return zh ? "房号无法识别: " + room : "Room " + room + " not known";
    case TKeyRefusal::UnreadableDate:
      return zh ? "日期或时间无法识别" : "Dates or times can't be read";
    case TKeyRefusal::DeparturePast:
      return zh ? "离店时间已过" : "Departure already past";
    case TKeyRefusal::ArrivalAfterDeparture:
      return zh ? "入住时间晚于离店时间" : "Arrival after departure";
    case TKeyRefusal::UnreadableRecord:
      return (zh ? "记录无法读取: " : "Unreadable: ") + call.Reason;
    case TKeyRefusal::None:
      break;
  }
  const bool done = outcome.Result == TOutcomeResult::Done;
  if (request.Id == "KD") {
    if (done && !outcome.Recorded)
      return zh ? "退房已收到，未保存记录" : "Checkout noted, no history kept";
    if (done) return zh ? "退房已记录" : "Checkout recorded";
    if (outcome.Result == TOutcomeResult::Busy)
      return zh ? "退房记录失败，编码器忙" : "Encoder busy, try again";
    return zh ? "退房记录失败" : "Checkout not recorded, try again";
  }
  if (request.Id == "KZ") {
    if (done) return zh ? "读卡成功" : "Card " + Hex(outcome.CardNo) + " read";
    if (outcome.Result == TOutcomeResult::Busy)
      return zh ? "读卡失败，编码器忙" : "Encoder busy, try again";
    return zh ? "读卡失败" : "No card read, try again";
  }
  if (done) return zh ? "发卡成功" : "Key for room " + room + " made";
  // The card issue rules refused it: a stay a card can't carry.
  if (outcome.Result == TOutcomeResult::Refused)
    return zh ? "发卡失败，日期超出卡片范围" : "Stay out of the card's range";
  if (outcome.Result == TOutcomeResult::Busy)
    return zh ? "发卡失败，编码器忙" : "Encoder busy, try again";
  return zh ? "发卡失败" : "Key not made, try again";
}

TFiasRecord TFiasKeys::Answer(const TFiasRecord& request, const TKeyCall& call,
                              const TDoorlockOutcome& outcome, TDateTime now) const {
  TFiasRecord answer;
  answer.Id = request.Id == "KZ" ? "KZ" : "KA";
  const TOutcomeResult result =
      call.Refusal != TKeyRefusal::None ? TOutcomeResult::Refused : outcome.Result;
  answer.Add("AS", AnswerStatus(result));
  TDoorlockOutcome shown = outcome;
  shown.Result = result;
  answer.Add("CT", ClearTextCut(ClearText(request, call, shown), Settings_.CodePage));
  for (const char* echoed : {"KC", "WS", "G#"})
    if (const auto value = request.Field(echoed)) answer.Add(echoed, *value);
  answer.Add("DA", FiasDate(now)).Add("TI", FiasTime(now));
  if (result != TOutcomeResult::Done) return answer;
  if (request.Id == "KR" && !request.Field("$2") && outcome.CardNo != 0)
    answer.Add("$2", Hex(outcome.CardNo));
  if (request.Id == "KZ") {
    const TCardContent card = ReadContent(outcome.Content);
    if (card.Room) answer.Add("RN", Rooms_.PmsRoom(*card.Room));
    if (!card.EndDate.empty()) answer.Add("GD", card.EndDate).Add("DT", card.EndTime);
  }
  return answer;
}
