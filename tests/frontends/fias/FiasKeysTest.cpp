/*
 * Checks both directions of the key translation: a FIAS record read into a door lock operation,
 * and the outcome of that operation turned back into an answer record. Read yields a TKeyCall with
 * an encoder number and either an operation or a refusal; Answer takes that call together with the
 * request and the outcome. Two parameterised suites cover the directions through tables of cases,
 * and a last test covers the length limit of the clear text. The cases share one fixed time, one
 * set of settings and an encoder count of two, so a change to any of these shifts expected values
 * in both tables.
 */
#include "frontends/fias/FiasKeys.h"

#include <gtest/gtest.h>

#include <string>

#include "text/CodePage.h"

namespace {

// Seconds keep the default of TDateTimeParts. The answer suite expects TI 101500 for kNow, so that
// default has to be zero.
TDateTime At(int year, int month, int day, int hour, int minute) {
  TDateTimeParts parts;
  parts.Year = year;
  parts.Month = month;
  parts.Day = day;
  parts.Hour = hour;
  parts.Minute = minute;
  return EncodeDateTime(parts);
}

// The departure cases sit right at this minute: DT10:15 on this day is refused as past, and
// DT10:16 is accepted. It is also the expected check-in time where a record gives no TI.
const TDateTime kNow = At(2026, 12, 17, 10, 15);

TFiasSettings Settings() {
  TFiasSettings settings;
  settings.Port = 5010;
  settings.Host = "127.0.0.1";
  // The mapping is used both ways: RNPH1 is read as building 02, floor 20, room 01, and a card
  // holding R02-20-01 is answered with RNPH1.
  settings.Rooms = {{"PH1", {"02", "20", "01"}}};
  // Names match without regard to case, as the cases with KCec2 show. A bare number such as KC02
  // needs no entry here.
  settings.KeyCoders = {{"EC2", 2}};
  return settings;
}

// The parse result is dereferenced unchecked, so the text must be one that ParseFiasRecord
// accepts.
TFiasRecord Record(const std::string& text) {
  return *ParseFiasRecord(text);
}

// In this format nn is the minutes, since mm is already the month. Seconds are dropped, so times
// are compared to the minute.
std::string Minutes(TDateTime value) {
  return FormatDateTime("yyyy-mm-dd hh:nn", value);
}

// The test picks its checks from the fields: a refusal other than None expects no operation, an
// empty room without a refusal expects a card read, and a filled room expects an issue or a
// checkout.
struct ReadCase {
  std::string name;
  std::string record;
  int encoder;
  TKeyRefusal refusal;
  // For an issue: building-floor-room, check-in, check-out, copy; for a checkout:
  // building-floor-room and "registration/guest" in checkIn.
  std::string room, checkIn, checkOut;
  bool copy = false;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failures
// instead of the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

// A record answered without a card written: refused, or asking for none.
ReadCase NoCard(std::string name, std::string record, int encoder, TKeyRefusal refusal) {
  // The empty room matters for a case with no refusal, such as ReadOnCoder2: it sends the test
  // into the TReadCard branch.
  return {std::move(name), std::move(record), encoder, refusal, {}, {}, {}, false};
}

class FiasKeysReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FiasKeysReadTest, RecordToOperation) {
  const TFiasSettings settings = Settings();
  // The 2 is the number of encoders, which is why KC2 is accepted and KC3 is refused as an unknown
  // key coder.
  const TFiasKeys keys(settings, 2);
  const ReadCase& c = GetParam();
  const TKeyCall call = keys.Read(Record(c.record), kNow);
  EXPECT_EQ(call.Refusal, c.refusal);
  // Checked before the early return, so refused records are also held to their encoder number,
  // which is 0 even when the record names a valid coder.
  EXPECT_EQ(call.EncoderNo, c.encoder);
  if (c.refusal != TKeyRefusal::None) {
    EXPECT_FALSE(call.Operation.has_value());
    return;
  }
  // This has to be an ASSERT: after a mere EXPECT the code below would dereference an empty
  // optional.
  ASSERT_TRUE(call.Operation.has_value());
  if (c.room.empty()) {
    EXPECT_TRUE(std::holds_alternative<TReadCard>(*call.Operation));
    return;
  }
  // get_if gives null for another alternative, so an issue falls through to the checks below. For
  // a checkout, G#77 and GNA give "77/A", and a record with neither field gives "/".
  if (const auto* checkout = std::get_if<TCheckout>(&*call.Operation)) {
    const TStay& stay = checkout->Stay;
    EXPECT_EQ(stay.BuildingCode + "-" + stay.FloorCode + "-" + stay.RoomCode, c.room);
    EXPECT_EQ(stay.RegisterId + "/" + stay.GuestName, c.checkIn);
    return;
  }
  ASSERT_TRUE(std::holds_alternative<TIssueCard>(*call.Operation));
  const auto& card = std::get<TIssueCard>(*call.Operation);
  EXPECT_EQ(card.Stay.BuildingCode + "-" + card.Stay.FloorCode + "-" + card.Stay.RoomCode, c.room);
  EXPECT_EQ(Minutes(card.CheckInTime), c.checkIn);
  EXPECT_EQ(Minutes(card.CheckOutTime), c.checkOut);
  EXPECT_EQ(card.IsCopy, c.copy);
  EXPECT_TRUE(card.KeepsRoomStart) << "a FIAS key takes its room's stored start";
}

// Arrival on 17 December 2026 and departure on the 20th, without times. Check-in then falls on the
// time of kNow, and check-out on 12:00 unless DT says otherwise.
const std::string kStay = "GA261217|GD261220|";

// An unmapped room number has three or four digits: the last two are the room, those before are
// the floor, and the building is 00, so RN803 becomes 00-08-03 while RN12 and RN12034 are refused.
// TI is written as plain digits and DT with a colon, hence the refusals of TI9:15 and DT1130. The
// departure is compared with now, but the arrival is not: NewKey starts at 09:15, an hour before
// kNow, and is still accepted.
INSTANTIATE_TEST_SUITE_P(
    Records, FiasKeysReadTest,
    ::testing::Values(
        ReadCase{"NewKey", "KR|KC1|KTN|RN1203|" + kStay + "TI091500|", 1, TKeyRefusal::None,
                 "00-12-03", "2026-12-17 09:15", "2026-12-20 12:00"},
        ReadCase{"DuplicateOnCoder02WithDepartureTime", "KR|KC02|KTD|RN803|" + kStay + "DT11:30|",
                 2, TKeyRefusal::None, "00-08-03", "2026-12-17 10:15", "2026-12-20 11:30", true},
        ReadCase{"MappedCoderAndRoom", "KR|KCec2|RNPH1|GD261220|", 2, TKeyRefusal::None, "02-20-01",
                 "2026-12-17 10:15", "2026-12-20 12:00"},
        ReadCase{"NoKeyCoderIsTheFirst", "KR|RN1203|" + kStay, 1, TKeyRefusal::None, "00-12-03",
                 "2026-12-17 10:15", "2026-12-20 12:00"},
        NoCard("CoderBeyondTheEncoders", "KR|KC3|RN1203|" + kStay, 0, TKeyRefusal::UnknownKeyCoder),
        NoCard("CoderNotMapped", "KR|KCEC9|RN1203|" + kStay, 0, TKeyRefusal::UnknownKeyCoder),
        NoCard("CoderEmpty", "KR|KC|RN1203|" + kStay, 0, TKeyRefusal::UnknownKeyCoder),
        NoCard("OneShotKey", "KR|KC1|KTO|RN1203|" + kStay, 0, TKeyRefusal::OneShotKey),
        NoCard("RoomTooShort", "KR|KC1|RN12|" + kStay, 0, TKeyRefusal::UnreadableRoom),
        NoCard("RoomWithLetterFloor", "KR|KC1|RNA203|" + kStay, 0, TKeyRefusal::UnreadableRoom),
        NoCard("RoomTooLong", "KR|KC1|RN12034|" + kStay, 0, TKeyRefusal::UnreadableRoom),
        NoCard("NoRoom", "KR|KC1|" + kStay, 0, TKeyRefusal::UnreadableRoom),
        NoCard("NoDeparture", "KR|KC1|RN1203|GA261217|", 0, TKeyRefusal::UnreadableDate),
        NoCard("DepartureNoDay", "KR|KC1|RN1203|GD261332|", 0, TKeyRefusal::UnreadableDate),
        NoCard("DepartureTimeNoTime", "KR|KC1|RN1203|GD261220|DT1130|", 0,
               TKeyRefusal::UnreadableDate),
        NoCard("TimeOfDayNoTime", "KR|KC1|RN1203|GD261220|TI9:15|", 0, TKeyRefusal::UnreadableDate),
        // A stay that never opens the door: over before now, or ending before it starts.
        NoCard("DepartureBeforeToday", "KR|KC1|RN1203|GA261210|GD261216|", 0,
               TKeyRefusal::DeparturePast),
        NoCard("DepartureEarlierToday", "KR|KC1|RN1203|GD261217|DT10:00|", 0,
               TKeyRefusal::DeparturePast),
        NoCard("DepartureNow", "KR|KC1|RN1203|GD261217|DT10:15|", 0, TKeyRefusal::DeparturePast),
        NoCard("DepartureInTheYear2000", "KR|KC1|RN1203|GD000101|", 0, TKeyRefusal::DeparturePast),
        NoCard("ArrivalAfterDeparture", "KR|KC1|RN1203|GA261222|GD261220|", 0,
               TKeyRefusal::ArrivalAfterDeparture),
        NoCard("EndBeforeStartOnTheSameDay", "KR|KC1|RN1203|GA261220|GD261220|TI150000|DT11:00|", 0,
               TKeyRefusal::ArrivalAfterDeparture),
        ReadCase{"DepartureAMinuteFromNow", "KR|KC1|RN1203|GD261217|DT10:16|", 1, TKeyRefusal::None,
                 "00-12-03", "2026-12-17 10:15", "2026-12-17 10:16"},
        NoCard("ReadOnCoder2", "KZ|KC2|WSFO-PC1|", 2, TKeyRefusal::None),
        ReadCase{"CheckoutOnItsCoderForItsRoom", "KD|KCec2|RNPH1|G#77|GNA|", 2, TKeyRefusal::None,
                 "02-20-01", "77/A", ""},
        ReadCase{"CheckoutWithoutKeyCoderByTheDefaultRule", "KD|RN1203|", 1, TKeyRefusal::None,
                 "00-12-03", "/", ""},
        NoCard("CheckoutOnAnUnknownCoder", "KD|KC9|RN1203|", 0, TKeyRefusal::UnknownKeyCoder),
        NoCard("CheckoutRoomNotKnown", "KD|KC1|RN12|", 0, TKeyRefusal::UnreadableRoom)),
    [](const auto& info) { return info.param.name; });

struct AnswerCase {
  std::string name;
  std::string request;
  // Without effect on a refused record: those cases pass Done and still expect ASUR, because the
  // refusal in the call decides the answer.
  TOutcomeResult result;
  // What was read from the card. From its R and O parts come the room and departure of the answer:
  // O2612201130 becomes GD261220 and DT11:30.
  std::string content;
  TFiasSettings::TLanguage language;
  std::string answer;  // without DA and TI
  // Decides the text of a checkout that is Done: "Checkout recorded" when set, "Checkout noted, no
  // history kept" when not. Both are answered ASOK.
  bool recorded = false;
  // Set: the record was unreadable for this reason, and refused so without being read.
  std::string unreadable = {};
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class FiasKeysAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(FiasKeysAnswerTest, OutcomeToAnswer) {
  TFiasSettings settings = Settings();
  // Set before TFiasKeys is built, so the test holds whether that class copies the settings or
  // refers to them.
  settings.Language = GetParam().language;
  const TFiasKeys keys(settings, 2);
  const TFiasRecord request = Record(GetParam().request);
  // The call comes from Read itself, so the refusal cases test the two methods together as they
  // follow each other for one request.
  TKeyCall call = keys.Read(request, kNow);
  if (!GetParam().unreadable.empty())
    call = TKeyCall{0, std::nullopt, TKeyRefusal::UnreadableRecord, GetParam().unreadable};
  // The card number appears in answers as eight hex digits. In $21A2B3C4D the field name is $2 and
  // the value is 1A2B3C4D.
  const TDoorlockOutcome outcome{
      GetParam().result, 0x1A2B3C4D, GetParam().content, GetParam().recorded, {}};
  TFiasRecord answer = keys.Answer(request, call, outcome, kNow);
  EXPECT_EQ(answer.Field("DA"), "261217");
  EXPECT_EQ(answer.Field("TI"), "101500");
  // DA and TI were checked on their own above. With them gone, the rest can be compared as one
  // text, which also fixes the order of the fields.
  std::erase_if(answer.Fields, [](const auto& f) { return f.first == "DA" || f.first == "TI"; });
  EXPECT_EQ(answer.Text(), GetParam().answer);
}

const auto kEn = TFiasSettings::TLanguage::English;
const auto kZh = TFiasSettings::TLanguage::Chinese;
// WS stands before KC here while the expected answers put KC first, so an answer that merely
// copied the order of the request would fail.
const std::string kKey = "KR|WS3|KC1|RN1203|GD261220|G#77|";

// The card number is returned as $2 when the request brings no $2 of its own;
// KeyWithTrackDataGetsNoNumber covers the other case. UnreadableRecordChinese loses its last word
// to the limit of 40 bytes: the Chinese lead-in takes 20 bytes in UTF-8 with its colon and space,
// which leaves 20 for "control char 0x0A in". The English lead-in takes 12, so the same reason
// fits whole.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, FiasKeysAnswerTest,
    ::testing::Values(
        AnswerCase{"KeyMadeWithItsNumber", kKey, TOutcomeResult::Done, "", kEn,
                   "KA|ASOK|CTKey for room 1203 made|KC1|WS3|G#77|$21A2B3C4D|"},
        AnswerCase{"KeyWithTrackDataGetsNoNumber", kKey + "$2ABC|", TOutcomeResult::Done, "", kEn,
                   "KA|ASOK|CTKey for room 1203 made|KC1|WS3|G#77|"},
        AnswerCase{"EncoderFailedRetry", kKey, TOutcomeResult::Failed, "", kEn,
                   "KA|ASRY|CTKey not made, try again|KC1|WS3|G#77|"},
        AnswerCase{"EncoderBusy", kKey, TOutcomeResult::Busy, "", kEn,
                   "KA|ASBY|CTEncoder busy, try again|KC1|WS3|G#77|"},
        AnswerCase{"RefusedByTheIssueRules", kKey, TOutcomeResult::Refused, "", kEn,
                   "KA|ASUR|CTStay out of the card's range|KC1|WS3|G#77|"},
        AnswerCase{"RefusedUnprocessable", "KR|KCEC9|RN1203|GD261220|", TOutcomeResult::Done, "",
                   kEn, "KA|ASUR|CTUnknown key coder EC9|KCEC9|"},
        AnswerCase{"ChineseTexts", kKey, TOutcomeResult::Done, "", kZh,
                   "KA|ASOK|CT发卡成功|KC1|WS3|G#77|$21A2B3C4D|"},
        AnswerCase{"EmptyKeyCoder", "KR|KC|RN1203|GD261220|", TOutcomeResult::Done, "", kEn,
                   "KA|ASUR|CTUnknown key coder |KC|"},
        AnswerCase{"DeparturePast", "KR|KC1|RN1203|GD261216|", TOutcomeResult::Done, "", kEn,
                   "KA|ASUR|CTDeparture already past|KC1|"},
        AnswerCase{"DeparturePastChinese", "KR|KC1|RN1203|GD261216|", TOutcomeResult::Done, "", kZh,
                   "KA|ASUR|CT离店时间已过|KC1|"},
        AnswerCase{"ArrivalAfterDeparture", "KR|KC1|RN1203|GA261222|GD261220|",
                   TOutcomeResult::Done, "", kEn, "KA|ASUR|CTArrival after departure|KC1|"},
        AnswerCase{"ArrivalAfterDepartureChinese", "KR|KC1|RN1203|GA261222|GD261220|",
                   TOutcomeResult::Done, "", kZh, "KA|ASUR|CT入住时间晚于离店时间|KC1|"},
        AnswerCase{"UnreadableRecord", kKey, TOutcomeResult::Done, "", kEn,
                   "KA|ASUR|CTUnreadable: control char 0x0A in RN|KC1|WS3|G#77|", false,
                   "control char 0x0A in RN"},
        AnswerCase{"UnreadableRecordChinese", kKey, TOutcomeResult::Done, "", kZh,
                   "KA|ASUR|CT记录无法读取: control char 0x0A in|KC1|WS3|G#77|", false,
                   "control char 0x0A in RN"},
        AnswerCase{"CheckoutRecorded", "KD|KC1|RN1203|WS3|", TOutcomeResult::Done, "", kEn,
                   "KA|ASOK|CTCheckout recorded|KC1|WS3|", true},
        AnswerCase{"CheckoutWithoutHistory", "KD|KC1|RN1203|WS3|", TOutcomeResult::Done, "", kEn,
                   "KA|ASOK|CTCheckout noted, no history kept|KC1|WS3|"},
        AnswerCase{"CheckoutWithoutHistoryChinese", "KD|KC1|RN1203|WS3|", TOutcomeResult::Done, "",
                   kZh, "KA|ASOK|CT退房已收到，未保存记录|KC1|WS3|"},
        AnswerCase{"CheckoutEncoderBusy", "KD|KC1|RN1203|WS3|", TOutcomeResult::Busy, "", kEn,
                   "KA|ASBY|CTEncoder busy, try again|KC1|WS3|"},
        AnswerCase{"CardReadWithItsStay", "KZ|KC2|WSFO-PC1|", TOutcomeResult::Done,
                   "T0|R02-20-01|S0|D2612171000|O2612201130|L1", kEn,
                   "KZ|ASOK|CTCard 1A2B3C4D read|KC2|WSFO-PC1|RNPH1|GD261220|DT11:30|"},
        AnswerCase{"CardReadDefaultRoomRule", "KZ|KC1|", TOutcomeResult::Done,
                   "T0|R00-08-03|S0|D2612171000|O2612201200|L1", kEn,
                   "KZ|ASOK|CTCard 1A2B3C4D read|KC1|RN803|GD261220|DT12:00|"},
        AnswerCase{"NoCardRead", "KZ|KC1|", TOutcomeResult::Failed, "", kEn,
                   "KZ|ASRY|CTNo card read, try again|KC1|"}),
    [](const auto& info) { return info.param.name; });

// CT holds at most 40 bytes in the link's code page, cut where a character ends: a Chinese
// character is 3 bytes in UTF-8 and 2 in GBK.
TEST(FiasKeysTest, ClearTextAtMost40BytesInTheLinksCodePage) {
  // The single-byte A puts the wide characters out of step with the limit. In UTF-8 the lead-in
  // takes 20 bytes and A one, so six characters of 3 bytes end at 39; in GBK it is 14 and one, so
  // twelve of 2 bytes end at 39. A cut by bytes alone would split the next character.
  const std::string floors = [] {
    std::string text = "A";
    for (int i = 0; i < 20; ++i) text += "楼";
    return text;
  }();
  // Both rooms are unreadable, so the refusal text quotes them and grows past the limit. In the
  // English cases "Room " takes 5 bytes, leaving 35 of the 40 nines.
  const struct {
    const char* codePage;
    TFiasSettings::TLanguage language;
    std::string room, text;
  } cases[] = {
      {"UTF-8", kEn, std::string(40, '9'), "Room " + std::string(35, '9')},
      {"CP1252", kEn, std::string(40, '9'), "Room " + std::string(35, '9')},
      {"UTF-8", kZh, floors, "房号无法识别: A楼楼楼楼楼楼"},
      {"GBK", kZh, floors, "房号无法识别: A楼楼楼楼楼楼楼楼楼楼楼楼"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.codePage) + " " + c.room);
    TFiasSettings settings = Settings();
    settings.CodePage = c.codePage;
    settings.Language = c.language;
    const TFiasKeys keys(settings, 2);
    const TFiasRecord request = Record("KR|KC1|RN" + c.room + "|GD261220|");
    // A default outcome is enough, since the refusal settles the answer.
    const TFiasRecord answer =
        keys.Answer(request, keys.Read(request, kNow), TDoorlockOutcome{}, kNow);
    ASSERT_TRUE(answer.Field("CT").has_value());
    EXPECT_EQ(*answer.Field("CT"), c.text);
    // The field is held in UTF-8, so it is converted before counting: the GBK case is 57 bytes as
    // held and 39 on the link.
    EXPECT_LE(codepage::Convert(*answer.Field("CT"), "UTF-8", c.codePage).size(), 40u);
  }
}

}  // namespace
