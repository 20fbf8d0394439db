#include "settings/IniFileUnit.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "settings/AppPaths.h"
#include "text/CodePage.h"
#include "text/Errors.h"
#include "text/StringUtils.h"
#include "text/Utf16.h"

namespace {

// The longest value a read returns, in characters.
constexpr size_t kMaxValueChars = 2047;

// How the file's text is stored: in the system code page without a byte-order mark, or in
// UTF-8 or UTF-16LE after one. A file is written back in the form it was read in.
enum class FileEncoding { System, Utf8, Utf16Le };

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

// One line of the file's text, without and with its line end. The text is in the system code
// page for a file without a byte-order mark, and UTF-8 otherwise.
struct Line {
  std::string text;
  std::string eol;  // "\r\n", "\n", or empty for a last line without one
};

enum class LineKind { Other, Section, Comment, Entry };

// What one line holds; names and value are raw bytes in the system code page.
struct Parsed {
  LineKind kind = LineKind::Other;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // entry value, trimmed
  size_t valueStart = 0;   // where the value begins in the line (after '=' and blanks)
};

bool IsProfileSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && IsProfileSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsProfileSpace(s.back())) s.remove_suffix(1);
  return s;
}

Parsed ParseLine(const std::string& text) {
  Parsed p;
  const std::string_view line = TrimSpace(text);
  if (line.empty()) return p;
  if (line.front() == ';') {
    p.kind = LineKind::Comment;
    return p;
  }
  if (line.front() == '[') {
    std::string_view inner = line.substr(1);
    const size_t close = inner.rfind(']');
    if (close != std::string_view::npos) inner = inner.substr(0, close);
    p.kind = LineKind::Section;
    p.name = TrimSpace(inner);
    return p;
  }
  const size_t eq = text.find('=');
  if (eq == std::string::npos) return p;
  p.kind = LineKind::Entry;
  p.name = TrimSpace(std::string_view(text).substr(0, eq));
  size_t start = eq + 1;
  while (start < text.size() && IsProfileSpace(text[start])) ++start;
  p.valueStart = start;
  p.value = TrimSpace(std::string_view(text).substr(start));
  return p;
}

bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// UTF-8 of a piece of the file's text; `codeSet` is that of a file without a byte-order mark
// (empty: the system code page).
std::string ToUtf8(std::string_view raw, FileEncoding encoding, const std::string& codeSet) {
  return encoding == FileEncoding::System ? codepage::FromCodeSet(raw, codeSet) : std::string(raw);
}

// The file's text form of a UTF-8 text.
std::string FromUtf8(std::string_view text, FileEncoding encoding, const std::string& codeSet) {
  return encoding == FileEncoding::System ? codepage::ToCodeSet(text, codeSet) : std::string(text);
}

// A name from the file matches a UTF-8 name without regard to letter case. Names are compared
// as decoded text, so that a trail byte of a double-byte character is never taken for a letter.
bool SameName(std::string_view raw, const std::string& utf8, FileEncoding encoding,
              const std::string& codeSet) {
  if (IsAscii(raw)) return SameText(raw, utf8);
  return SameText(ToUtf8(raw, encoding, codeSet), utf8);
}

// A value in one pair of matching single or double quotes stands for what is between them.
std::string_view Unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// The file's bytes; nullopt when it can't be opened (missing or unreadable).
std::optional<std::string> ReadBytes(const std::string& fileName) {
  std::ifstream in(FsPath(fileName), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<Line> SplitLines(std::string_view bytes) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t nl = bytes.find('\n', pos);
    if (nl == std::string::npos) {
      lines.push_back({std::string(bytes.substr(pos)), ""});
      break;
    }
    const bool crlf = nl > pos && bytes[nl - 1] == '\r';
    const size_t end = crlf ? nl - 1 : nl;
    lines.push_back({std::string(bytes.substr(pos, end - pos)), crlf ? "\r\n" : "\n"});
    pos = nl + 1;
  }
  return lines;
}

// The file's lines and the form they were stored in.
struct FileText {
  std::vector<Line> lines;
  FileEncoding encoding = FileEncoding::System;
  // The code set of a file without a byte-order mark; empty: the system code page.
  std::string codeSet;
};

FileText Decode(std::string_view bytes, const std::string& codeSet) {
  if (bytes.starts_with(kUtf16LeMark))
    return {SplitLines(utf16::LittleEndianToUtf8(bytes.substr(kUtf16LeMark.size()))),
            FileEncoding::Utf16Le, codeSet};
  if (bytes.starts_with(kUtf8Mark))
    return {SplitLines(bytes.substr(kUtf8Mark.size())), FileEncoding::Utf8, codeSet};
  return {SplitLines(bytes), FileEncoding::System, codeSet};
}

// The bytes of the file's text, with the byte-order mark its form calls for.
std::string Encode(const FileText& file) {
  std::string text;
  for (const Line& l : file.lines) text += l.text + l.eol;
  switch (file.encoding) {
    case FileEncoding::Utf16Le:
      return std::string(kUtf16LeMark) + utf16::Utf8ToLittleEndian(text);
    case FileEncoding::Utf8:
      return std::string(kUtf8Mark) + text;
    case FileEncoding::System:
      break;
  }
  return text;
}

// The line end the file uses, by its first line end; a file without one gets CRLF.
std::string LineEnd(const std::vector<Line>& lines) {
  for (const Line& l : lines)
    if (!l.eol.empty()) return l.eol;
  return "\r\n";
}

// Where a section and one of its keys stand in the file.
struct Location {
  std::optional<size_t> section;  // header line
  std::optional<size_t> entry;    // the key's line
  size_t lastEntry = 0;           // last entry line of the section, or its header
};

Location Find(const FileText& file, const std::string& section, const std::string& key) {
  Location loc;
  const std::vector<Line>& lines = file.lines;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Parsed p = ParseLine(lines[i].text);
    if (!loc.section) {
      if (p.kind == LineKind::Section && SameName(p.name, section, file.encoding, file.codeSet)) {
        loc.section = i;
        loc.lastEntry = i;
      }
      continue;
    }
    if (p.kind == LineKind::Section) break;
    if (p.kind != LineKind::Entry) continue;
    loc.lastEntry = i;
    if (!loc.entry && SameName(p.name, key, file.encoding, file.codeSet)) loc.entry = i;
  }
  return loc;
}

// The key's value as UTF-8, without its quotes, when the file's section holds it.
std::optional<std::string> Value(const std::string& fileName, const std::string& codeSet,
                                 const std::string& section, const std::string& key) {
  const auto bytes = ReadBytes(fileName);
  if (!bytes) return std::nullopt;
  const FileText file = Decode(*bytes, codeSet);
  const Location loc = Find(file, section, key);
  if (!loc.entry) return std::nullopt;
  return ToUtf8(Unquoted(ParseLine(file.lines[*loc.entry].text).value), file.encoding,
                file.codeSet);
}

// The first `maxChars` characters of a UTF-8 text.
std::string CutChars(std::string text, size_t maxChars) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars++ == maxChars) {
      text.resize(i);
      break;
    }
  }
  return text;
}

// A whole 32-bit number: decimal with an optional sign, or "0x"/"0X" and hexadecimal digits
// (up to FFFFFFFF, taken as the 32-bit pattern).
std::optional<int> ParseInt32(std::string_view s) {
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    const std::optional<uint64_t> v = ParseHex(s.substr(2), 0xFFFFFFFFu);
    if (!v) return std::nullopt;
    return static_cast<int>(static_cast<std::uint32_t>(*v));
  }
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    if (v > 2147483648LL) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace

TIniFile::TIniFile(std::string fileName, std::string codeSet)
    : FileName_(std::move(fileName)), CodeSet_(std::move(codeSet)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  const auto value = Value(FileName_, CodeSet_, section, key);
  if (!value) return def;
  return CutChars(*value, kMaxValueChars);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  const auto value = Value(FileName_, CodeSet_, section, key);
  if (!value) return def;
  return ParseInt32(CutChars(*value, kMaxValueChars)).value_or(def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return Value(FileName_, CodeSet_, section, key).has_value();
}

std::vector<std::string> TIniFile::Sections() const {
  std::vector<std::string> names;
  const auto bytes = ReadBytes(FileName_);
  if (!bytes) return names;
  const FileText file = Decode(*bytes, CodeSet_);
  for (const Line& line : file.lines) {
    const Parsed p = ParseLine(line.text);
    if (p.kind != LineKind::Section) continue;
    std::string name = ToUtf8(p.name, file.encoding, file.codeSet);
    bool seen = false;
    for (const std::string& known : names) seen = seen || SameText(known, name);
    if (!seen) names.push_back(std::move(name));
  }
  return names;
}

std::size_t TIniFile::SectionHeaders(const std::string& section) const {
  const auto bytes = ReadBytes(FileName_);
  if (!bytes) return 0;
  const FileText file = Decode(*bytes, CodeSet_);
  std::size_t count = 0;
  for (const Line& line : file.lines) {
    const Parsed p = ParseLine(line.text);
    if (p.kind == LineKind::Section && SameName(p.name, section, file.encoding, file.codeSet))
      ++count;
  }
  return count;
}

std::vector<std::string> TIniFile::Keys(const std::string& section) const {
  std::vector<std::string> names;
  const auto bytes = ReadBytes(FileName_);
  if (!bytes) return names;
  const FileText file = Decode(*bytes, CodeSet_);
  const Location loc = Find(file, section, {});
  if (!loc.section) return names;
  for (size_t i = *loc.section + 1; i < file.lines.size(); ++i) {
    const Parsed p = ParseLine(file.lines[i].text);
    if (p.kind == LineKind::Section) break;
    if (p.kind != LineKind::Entry || p.name.empty()) continue;
    std::string name = ToUtf8(p.name, file.encoding, file.codeSet);
    bool seen = false;
    for (const std::string& known : names) seen = seen || SameText(known, name);
    if (!seen) names.push_back(std::move(name));
  }
  return names;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  const std::string failure = "Unable to write to " + FileName_;
  std::error_code ec;
  const bool exists = std::filesystem::exists(FsPath(FileName_), ec);
  std::string bytes;
  if (exists) {
    auto read = ReadBytes(FileName_);
    // Writing back a file that could not be read would lose its content.
    if (!read) throw EWriteError(failure);
    bytes = std::move(*read);
  }

  FileText file = Decode(bytes, CodeSet_);
  std::vector<Line>& lines = file.lines;
  const std::string eol = LineEnd(lines);
  const std::string rawKey = FromUtf8(key, file.encoding, file.codeSet);
  const std::string rawValue = FromUtf8(value, file.encoding, file.codeSet);
  const Location loc = Find(file, section, key);

  if (loc.entry) {
    // Keep the line as it stands up to the value, so its name and spacing stay as they were.
    Line& line = lines[*loc.entry];
    line.text = line.text.substr(0, ParseLine(line.text).valueStart) + rawValue;
  } else {
    size_t at = lines.size();
    std::vector<Line> added;
    if (loc.section) {
      at = loc.lastEntry + 1;
    } else {
      // Built by appending: GCC 12 warns falsely on "literal" + std::string&& at -O2.
      std::string header = "[";
      header += FromUtf8(section, file.encoding, file.codeSet);
      header += ']';
      added.push_back({header, eol});
    }
    added.push_back({rawKey + "=" + rawValue, eol});
    if (at > 0 && lines[at - 1].eol.empty()) lines[at - 1].eol = eol;
    lines.insert(lines.begin() + at, added.begin(), added.end());
  }

  const std::string out = Encode(file);

  std::ofstream stream(FsPath(FileName_), std::ios::binary | std::ios::trunc);
  if (!stream) throw EWriteError(failure);
  stream.write(out.data(), static_cast<std::streamsize>(out.size()));
  stream.close();
  if (!stream) throw EWriteError(failure);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}
