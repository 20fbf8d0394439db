/*
 * Reads and writes FIAS records, from raw stream bytes to id and fields and back.
 * TFiasRecordReader cuts the stream into frames; a frame's bytes then go through DecodeFiasRecord,
 * which refuses a faulty one, or ReadFiasRecord, which mends it and names the fault. Both convert
 * to UTF-8 and leave the splitting to ParseFiasRecord. On the way out EncodeFiasRecord wraps the
 * cleaned text of a record in STX and ETX. Only the reader holds state between calls.
 */
#include "text/FiasRecord.h"

#include "text/CodePage.h"

namespace {

// The digits of a byte shown in hex, in the log's and the clerk's texts.
constexpr char kHex[] = "0123456789ABCDEF";

bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

bool IsIdChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A value as it may go out: no '|' and no control character.
std::string CleanValue(std::string_view value) {
  std::string clean(value);
  for (char& c : clean)
    if (c == '|' || IsControl(static_cast<unsigned char>(c))) c = ' ';
  return clean;
}

std::string ByteText(unsigned char byte) {
  return std::string("0x") + kHex[byte >> 4] + kHex[byte & 0xF];
}

// Which piece of the record the byte at `pos` stands in: the field id after the last '|'
// before it, or the record id.
std::string PieceAt(std::string_view bytes, size_t pos) {
  const size_t bar = bytes.substr(0, pos).rfind('|');
  if (bar == std::string_view::npos) return "an id";
  const std::string_view id = bytes.substr(bar + 1, 2);
  // With a bad byte at position 7 of a record starting "KR|RN12", the last '|' is at 2 and the
  // piece is "RN". At position 3 or 4 the bad byte is part of the field id itself, which then
  // can't be named.
  if (id.size() < 2 || bar + 2 >= pos) return "an id";
  for (char c : id)
    if (!IsIdChar(c) && c != '#' && c != '$') return "an id";
  return std::string(id);
}

}  // namespace

std::string FiasDate(TDateTime value) {
  // mm is the month here because no hh comes before it.
  return FormatDateTime("yymmdd", value);
}

std::string FiasTime(TDateTime value) {
  return FormatDateTime("hhnnss", value);
}

std::optional<std::string> TFiasRecord::Field(std::string_view id) const {
  for (const auto& [name, value] : Fields)
    if (name == id) return value;
  return std::nullopt;
}

TFiasRecord& TFiasRecord::Add(std::string id, std::string value) {
  Fields.emplace_back(std::move(id), std::move(value));
  return *this;
}

std::string TFiasRecord::Text() const {
  std::string text = Id + "|";
  // Only values are cleaned; the ids go out just as they were added.
  for (const auto& [name, value] : Fields) text += name + CleanValue(value) + "|";
  return text;
}

std::optional<TFiasRecord> ParseFiasRecord(std::string_view text) {
  for (char c : text)
    if (IsControl(static_cast<unsigned char>(c))) return std::nullopt;
  if (text.size() < 2 || !IsIdChar(text[0]) || !IsIdChar(text[1]) ||
      (text.size() > 2 && text[2] != '|'))
    return std::nullopt;
  TFiasRecord record;
  record.Id = std::string(text.substr(0, 2));
  size_t pos = 3;
  // In "KR|KC1||RN12" the pieces are "KC1", an empty one that is skipped, and "RN12", which counts
  // although no '|' closes it. A bare two-character id starts past the end and gets no fields.
  while (pos < text.size()) {
    size_t end = text.find('|', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = text.substr(pos, end - pos);
    if (piece.size() >= 2)
      record.Add(std::string(piece.substr(0, 2)), std::string(piece.substr(2)));
    pos = end + 1;
  }
  return record;
}

std::optional<TFiasRecord> DecodeFiasRecord(std::string_view bytes, const std::string& codeSet) {
  // Conversion comes before the split because the second byte of a GBK character can equal '|'
  // (0x7C), while in UTF-8 that byte is only ever the character itself.
  const std::optional<std::string> text = codepage::ConvertExact(bytes, codeSet, "UTF-8");
  if (!text) return std::nullopt;
  return ParseFiasRecord(*text);
}

TFiasRecordRead ReadFiasRecord(std::string_view bytes, const std::string& codeSet) {
  TFiasRecordRead read;
  std::string clean(bytes);
  // A control byte is one in every code set the link may use (none has it inside a character).
  for (size_t i = 0; i < clean.size(); ++i) {
    const auto byte = static_cast<unsigned char>(clean[i]);
    if (!IsControl(byte)) continue;
    // Only the first fault is reported. Every control byte is still blanked, as ParseFiasRecord
    // would refuse the record for any one left.
    if (read.Problem.empty())
      read.Problem = "control char " + ByteText(byte) + " in " + PieceAt(bytes, i);
    clean[i] = ' ';
  }
  std::optional<std::string> text = codepage::ConvertExact(clean, codeSet, "UTF-8");
  if (!text) {
    if (read.Problem.empty()) {
      const std::optional<size_t> at = codepage::FirstInvalidByte(clean, codeSet);
      read.Problem = at && *at < clean.size()
                         ? "byte " + ByteText(static_cast<unsigned char>(clean[*at])) + " not " +
                               codeSet + " in " + PieceAt(clean, *at)
                         : "bytes not " + codeSet;
    }
    // The strict conversion failed, so the lenient one supplies the text, and `text` is set on
    // either path when it is parsed below.
    text = codepage::Convert(clean, codeSet, "UTF-8");
  }
  read.Record = ParseFiasRecord(*text);
  return read;
}

std::string EncodeFiasRecord(const TFiasRecord& record, const std::string& codeSet) {
  std::string bytes(1, kFiasStx);
  // The frame bytes are added after Text has blanked control characters in the values, so a value
  // can't end the frame early.
  bytes += codepage::Convert(record.Text(), "UTF-8", codeSet);
  bytes += kFiasEtx;
  return bytes;
}

std::string FiasBytesText(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped as well, so a \x in the result always marks an escaped byte.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += c;
    } else {
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0xF];
    }
  }
  return text;
}

std::vector<TFiasRecordReader::TFrame> TFiasRecordReader::Feed(std::string_view bytes) {
  std::vector<TFrame> frames;
  while (!bytes.empty()) {
    if (!Inside_) {
      const size_t stx = bytes.find(kFiasStx);
      if (stx == std::string_view::npos) break;
      bytes.remove_prefix(stx + 1);
      Inside_ = true;
      Record_.clear();
      continue;
    }
    // The explicit length takes both marks. With neither present `end` is npos and the piece is
    // all that remains.
    const size_t end = bytes.find_first_of(std::string_view("\x02\x03", 2));
    const std::string_view piece = bytes.substr(0, end);
    if (Record_.size() + piece.size() > kMaxRecord) {
      // Too long without its ETX: dropped; its rest is skipped up to the next STX.
      const size_t taken = kMaxRecord - Record_.size();
      Record_.append(piece.substr(0, taken));
      frames.push_back({std::move(Record_), true});
      Record_.clear();
      Inside_ = false;
      bytes.remove_prefix(taken);
      continue;
    }
    Record_.append(piece);
    // The record goes on in the next call: Record_ and Inside_ keep what has come so far.
    if (end == std::string_view::npos) break;
    if (bytes[end] == kFiasStx) {
      // A new record begins: what came before it was no record.
      Record_.clear();
    } else {
      frames.push_back({std::move(Record_), false});
      Record_.clear();
      Inside_ = false;
    }
    bytes.remove_prefix(end + 1);
  }
  return frames;
}

void TFiasRecordReader::Reset() {
  Record_.clear();
  Inside_ = false;
}
