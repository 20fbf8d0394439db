// FIAS interface records: a two-letter record id, then fields, each a two-letter field id
// followed by its value, every piece ended by '|' ("KR|KC1|RN1203|GD261220|"); on the wire
// each record stands between STX (0x02) and ETX (0x03) in the link's code page. The service's
// FIAS front end and the PMS-side test peer of doorlock-client both read and write them here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/DateTime.h"

inline constexpr char kFiasStx = '\x02';
inline constexpr char kFiasEtx = '\x03';

// DA (a date) and TI (a time of day) of a moment: "261217", "101500".
std::string FiasDate(TDateTime value);
std::string FiasTime(TDateTime value);

// One record, its texts in UTF-8.
struct TFiasRecord {
  std::string Id;
  // In the order they came (or are to go); a field id may stand more than once.
  std::vector<std::pair<std::string, std::string>> Fields;

  // The value of the first field with the id; empty when there is none.
  std::optional<std::string> Field(std::string_view id) const;
  // Appends a field.
  TFiasRecord& Add(std::string id, std::string value);
  // "KR|KC1|RN1203|": the record as the log shows it.
  std::string Text() const;
};

// The record of a text between STX and ETX, already in UTF-8. Empty when the text holds a
// control character (0x00-0x1F, 0x7F) or does not begin with a record id of two letters or
// digits followed by '|' (or the end). Pieces that are no field (shorter than a field id) are
// skipped.
std::optional<TFiasRecord> ParseFiasRecord(std::string_view text);

// The bytes between STX and ETX decoded from the code set ("UTF-8", "GBK"...) and read as a
// record; empty when they are no text in that code set or no record.
std::optional<TFiasRecord> DecodeFiasRecord(std::string_view bytes, const std::string& codeSet);

// A record read from the bytes between STX and ETX, as far as it can be read.
struct TFiasRecordRead {
  // The record; a control character in it read as a blank and a byte that is no text in the
  // code set as U+FFFD. Empty when even so it is no record (no record id).
  std::optional<TFiasRecord> Record;
  // Why the bytes were not a record as they came, short enough for the clerk's 40 characters:
  // "control char 0x0A in RN", "byte 0xFF not GBK in GN" ("in an id" when it stands in a
  // record or field id); empty when they were.
  std::string Problem;
};

// The bytes between STX and ETX decoded from the code set and read as a record, leniently: a
// record with a control character or a byte that is no text in the code set is still read,
// so that a key request that holds one can be answered, and the problem named.
TFiasRecordRead ReadFiasRecord(std::string_view bytes, const std::string& codeSet);

// The record framed for the wire in the code set: STX, id, '|', each field's id, value and
// '|', ETX. A value's '|' and control characters become blanks and characters the code set
// can't hold become '?', so that only a valid record goes out.
std::string EncodeFiasRecord(const TFiasRecord& record, const std::string& codeSet);

// Bytes as a log line can show them: printable ASCII as it is, every other byte as \xNN.
std::string FiasBytesText(std::string_view bytes);

// Finds records in a byte stream that comes in pieces: bytes outside STX...ETX are skipped,
// and a record that grows past kMaxRecord bytes without its ETX is dropped.
class TFiasRecordReader {
 public:
  // The most bytes a record may hold between its STX and its ETX.
  static constexpr std::size_t kMaxRecord = 8192;

  // What a piece of the stream brought.
  struct TFrame {
    // The bytes between STX and ETX; when Overlong, the first bytes of the dropped record.
    std::string Bytes;
    // A record dropped for its length (once for each such record).
    bool Overlong = false;
  };

  // Takes the next bytes and hands back the frames they completed, in order. An STX inside
  // a record starts it over: what came before it is junk.
  std::vector<TFrame> Feed(std::string_view bytes);
  // Forgets a record begun (a new connection).
  void Reset();

 private:
  std::string Record_;
  // Within a record: after its STX, before its ETX. A record dropped for its length leaves
  // it, so that its rest is skipped up to the next STX.
  bool Inside_ = false;
};
