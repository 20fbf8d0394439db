/*
 * Follows a record through its layers: TFiasRecordReader cuts a byte stream into frames,
 * DecodeFiasRecord turns a frame's bytes into a record in a given code page, and EncodeFiasRecord
 * makes framed bytes from a record. ParseFiasRecord is tested by itself on plain text. The reader
 * keeps its state between Feed calls, so one reader must see all the pieces of a stream in order.
 */
#include "text/FiasRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kStx(1, '\x02');
const std::string kEtx(1, '\x03');
// 张三 and 亅 in UTF-8 and GBK; the GBK form of 亅 ends with the byte of '|'.
const std::string kZhangSanUtf8 = "\xE5\xBC\xA0\xE4\xB8\x89";
const std::string kZhangSanGbk = "\xD5\xC5\xC8\xFD";
const std::string kPipeTrailUtf8 = "\xE4\xBA\x85";
// The second byte, 0x7C, is '|' in ASCII, so code that splits GBK bytes at '|' would cut this
// character in half.
const std::string kPipeTrailGbk = "\x81\x7C";

std::string Framed(const std::string& text) {
  return kStx + text + kEtx;
}

struct ReaderCase {
  std::string name;
  // Piece borders may fall anywhere, even inside a field or between a record's last byte and its
  // ETX.
  std::vector<std::string> pieces;  // fed one after another
  std::vector<TFiasRecordReader::TFrame> frames;
};

void PrintTo(const ReaderCase& c, std::ostream* os) {
  *os << c.name;
}

class FiasRecordReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(FiasRecordReaderTest, FindsTheRecordsOfTheStream) {
  // One reader for all pieces: a record begun in one piece is finished from a later one.
  TFiasRecordReader reader;
  std::vector<TFiasRecordReader::TFrame> frames;
  for (const std::string& piece : GetParam().pieces)
    for (auto& frame : reader.Feed(piece)) frames.push_back(std::move(frame));
  // Stops on a different count, since the loop indexes both lists by the same i.
  ASSERT_EQ(frames.size(), GetParam().frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].Bytes, GetParam().frames[i].Bytes);
    EXPECT_EQ(frames[i].Overlong, GetParam().frames[i].Overlong);
  }
}

// Exactly the limit, so it still counts as a record; one more byte before the ETX makes it
// overlong.
const std::string kLong(TFiasRecordReader::kMaxRecord, 'x');

// A second STX drops what was begun: in StxInsideStartsOver "KR|KC" vanishes and only "LA|" comes
// out. An overlong record yields one frame, with its first kMaxRecord bytes and the flag set; the
// "yyyy" and "zz" that follow add nothing, and reading resumes with the next STX.
INSTANTIATE_TEST_SUITE_P(
    Streams, FiasRecordReaderTest,
    ::testing::Values(
        ReaderCase{"OneRecord", {Framed("LS|DA261217|")}, {{"LS|DA261217|", false}}},
        ReaderCase{"JunkAroundTwoRecordsInOneRead",
                   {"junk\r\n" + Framed("LA|") + "\x06noise" + Framed("KR|KC1|") + "tail"},
                   {{"LA|", false}, {"KR|KC1|", false}}},
        ReaderCase{"RecordInPieces",
                   {kStx + "KR|K", "C1|RN", "12|", kEtx + kStx, "LA|" + kEtx},
                   {{"KR|KC1|RN12|", false}, {"LA|", false}}},
        ReaderCase{"StxInsideStartsOver", {kStx + "KR|KC" + Framed("LA|")}, {{"LA|", false}}},
        ReaderCase{"EtxWithoutStxIsJunk", {"LA|" + kEtx + Framed("LE|")}, {{"LE|", false}}},
        ReaderCase{"LongestRecordIsRead", {Framed(kLong)}, {{kLong, false}}},
        ReaderCase{"OverlongDroppedOnceThenTheNextRead",
                   {kStx + kLong, "yyyy", "zz" + kEtx + Framed("LA|")},
                   {{kLong, true}, {"LA|", false}}}),
    [](const auto& info) { return info.param.name; });

struct ParseCase {
  std::string name;
  std::string text;
  bool valid;
  std::string id;
  // Compared as a list, so fields must keep the order they have in the text.
  std::vector<std::pair<std::string, std::string>> fields;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

class FiasRecordParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(FiasRecordParseTest, ReadsIdAndFields) {
  const auto record = ParseFiasRecord(GetParam().text);
  ASSERT_EQ(record.has_value(), GetParam().valid);
  // An invalid text has no record to look into; the line above has already checked that this was
  // expected.
  if (!record) return;
  EXPECT_EQ(record->Id, GetParam().id);
  EXPECT_EQ(record->Fields, GetParam().fields);
}

// The id is two characters, then a bar or the end: "LA" passes, "K" and "KRX|" don't. Each piece
// after it is a two-character code with its value, so "CT" alone is CT with an empty value, while
// "K" and an empty piece are skipped. A control character, unlike a short piece, refuses the whole
// record.
INSTANTIATE_TEST_SUITE_P(
    Texts, FiasRecordParseTest,
    ::testing::Values(ParseCase{"FieldsInAnyOrder",
                                "KR|RN1203|KC1|GNA B|G#7|",
                                true,
                                "KR",
                                {{"RN", "1203"}, {"KC", "1"}, {"GN", "A B"}, {"G#", "7"}}},
                      ParseCase{"EmptyValueAndNoTrailingBar",
                                "KA|ASOK|CT|KC2",
                                true,
                                "KA",
                                {{"AS", "OK"}, {"CT", ""}, {"KC", "2"}}},
                      ParseCase{"BareId", "LA", true, "LA", {}},
                      ParseCase{"PiecesTooShortSkipped", "KR|K||RN12|", true, "KR", {{"RN", "12"}}},
                      ParseCase{"NoId", "K", false, "", {}},
                      ParseCase{"IdNotEndedByBar", "KRX|KC1|", false, "", {}},
                      ParseCase{"ControlCharacter", "KR|GNa\tb|", false, "", {}},
                      ParseCase{"DeleteCharacter", "KR|GNa\x7F|", false, "", {}}),
    [](const auto& info) { return info.param.name; });

TEST(FiasRecordTest, DecodesInTheLinksCodePage) {
  // A double-byte character whose second byte is '|' stays one character.
  const auto gbk = DecodeFiasRecord("KR|GN" + kZhangSanGbk + kPipeTrailGbk + "|RN1|", "GBK");
  ASSERT_TRUE(gbk.has_value());
  EXPECT_EQ(gbk->Field("GN"), kZhangSanUtf8 + kPipeTrailUtf8);
  EXPECT_EQ(gbk->Field("RN"), "1");
  // Bytes that are no text in the code page: no record.
  EXPECT_FALSE(DecodeFiasRecord("KR|GN\xFF|", "GBK").has_value());
  // The same GBK bytes that decoded above are malformed as UTF-8, so the code page passed in
  // decides.
  EXPECT_FALSE(DecodeFiasRecord("KR|GN" + kZhangSanGbk + "|", "UTF-8").has_value());
  EXPECT_EQ(DecodeFiasRecord("KR|GN" + kZhangSanUtf8 + "|", "UTF-8")->Field("GN"), kZhangSanUtf8);
}

TEST(FiasRecordTest, EncodesOnlyValidRecords) {
  TFiasRecord record;
  record.Id = "KA";
  // A value may not carry the separator or line ends: '|', CR and LF each become one space, so
  // "a|b\r\nc" goes out as "a b  c", with two spaces for the CR LF pair. The 0x7C inside the GBK
  // character must survive this.
  record.Add("AS", "OK").Add("CT", "a|b\r\nc").Add("GN", kZhangSanUtf8 + kPipeTrailUtf8);
  const std::string gbk = EncodeFiasRecord(record, "GBK");
  EXPECT_EQ(gbk, Framed("KA|ASOK|CTa b  c|GN" + kZhangSanGbk + kPipeTrailGbk + "|"));
  // What goes out reads back as it was meant, in either code page.
  for (const std::string codeSet : {"GBK", "UTF-8"}) {
    SCOPED_TRACE(codeSet);
    const std::string bytes = EncodeFiasRecord(record, codeSet);
    TFiasRecordReader reader;
    const auto frames = reader.Feed(bytes);
    ASSERT_EQ(frames.size(), 1u);
    // The reader has taken off STX and ETX, so only the bytes between them are decoded.
    const auto back = DecodeFiasRecord(frames[0].Bytes, codeSet);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Field("GN"), kZhangSanUtf8 + kPipeTrailUtf8);
    EXPECT_EQ(back->Field("CT"), "a b  c");
  }
  // A character the code page can't hold goes out as '?'.
  TFiasRecord latin;
  latin.Id = "KA";
  latin.Add("CT", kZhangSanUtf8);
  EXPECT_EQ(EncodeFiasRecord(latin, "CP1252"), Framed("KA|CT??|"));
}

TEST(FiasRecordTest, BytesTextShowsWhatIsNotPrintable) {
  // The backslash is escaped as well, so a backslash in the output can only begin an escape.
  EXPECT_EQ(FiasBytesText("KR|\x02\xFF\\"), "KR|\\x02\\xFF\\x5C");
}

}  // namespace
