#include "doorlock/RecordBackend.h"

#include <cctype>
#include <cstdio>

std::string StoreDateTimeText(TDateTime value, bool milliseconds) {
  const TDateTimeParts p = DecodeDateTime(value);
  char text[32];
  if (milliseconds) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.Year, p.Month, p.Day,
                  p.Hour, p.Minute, p.Second, p.MSec);
  } else {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day,
                  p.Hour, p.Minute, p.Second);
  }
  return text;
}

namespace {

// Reads a number of minDigits to maxDigits digits at pos.
bool ReadNumber(std::string_view text, size_t& pos, size_t minDigits, size_t maxDigits,
                int& value) {
  size_t digits = 0;
  value = 0;
  while (pos < text.size() && digits < maxDigits &&
         std::isdigit(static_cast<unsigned char>(text[pos]))) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++digits;
  }
  return digits >= minDigits;
}

bool Expect(std::string_view text, size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

std::optional<TDateTime> ParseStoreDateTime(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);

  TDateTimeParts parts;
  size_t pos = 0;
  if (!ReadNumber(text, pos, 4, 4, parts.Year) || !Expect(text, pos, '-') ||
      !ReadNumber(text, pos, 1, 2, parts.Month) || !Expect(text, pos, '-') ||
      !ReadNumber(text, pos, 1, 2, parts.Day)) {
    return std::nullopt;
  }
  if (pos < text.size()) {
    if (text[pos] != ' ' && text[pos] != 'T') return std::nullopt;
    ++pos;
    if (!ReadNumber(text, pos, 1, 2, parts.Hour) || !Expect(text, pos, ':') ||
        !ReadNumber(text, pos, 1, 2, parts.Minute)) {
      return std::nullopt;
    }
    if (pos < text.size()) {
      if (!Expect(text, pos, ':') || !ReadNumber(text, pos, 1, 2, parts.Second)) {
        return std::nullopt;
      }
      if (pos < text.size()) {
        if (!Expect(text, pos, '.')) return std::nullopt;
        const size_t start = pos;
        int scale = 100;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
          parts.MSec += (text[pos] - '0') * scale;
          scale /= 10;
          ++pos;
        }
        if (pos == start || pos != text.size()) return std::nullopt;
      }
    }
  }
  if (!IsValidDateTime(parts)) return std::nullopt;
  return EncodeDateTime(parts);
}
