#include "settings/IniFileUnit.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "text/CodePage.h"
#include "text/Errors.h"
#include "text/StringUtils.h"

namespace {

// The longest value a read returns, in characters.
constexpr size_t kMaxValueChars = 2047;

// One line of the file as its bytes, without and with its line end.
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

// A name from the file matches a UTF-8 name without regard to letter case. Names are compared
// as decoded text, so that a trail byte of a double-byte character is never taken for a letter.
bool SameName(std::string_view raw, const std::string& utf8) {
  if (IsAscii(raw)) return SameText(raw, utf8);
  return SameText(codepage::FromSystem(raw), utf8);
}

std::filesystem::path FsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The file's bytes; nullopt when it can't be opened (missing or unreadable).
std::optional<std::string> ReadBytes(const std::string& fileName) {
  std::ifstream in(FsPath(fileName), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<Line> SplitLines(const std::string& bytes) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t nl = bytes.find('\n', pos);
    if (nl == std::string::npos) {
      lines.push_back({bytes.substr(pos), ""});
      break;
    }
    const bool crlf = nl > pos && bytes[nl - 1] == '\r';
    const size_t end = crlf ? nl - 1 : nl;
    lines.push_back({bytes.substr(pos, end - pos), crlf ? "\r\n" : "\n"});
    pos = nl + 1;
  }
  return lines;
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

Location Find(const std::vector<Line>& lines, const std::string& section, const std::string& key) {
  Location loc;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Parsed p = ParseLine(lines[i].text);
    if (!loc.section) {
      if (p.kind == LineKind::Section && SameName(p.name, section)) {
        loc.section = i;
        loc.lastEntry = i;
      }
      continue;
    }
    if (p.kind == LineKind::Section) break;
    if (p.kind != LineKind::Entry) continue;
    loc.lastEntry = i;
    if (!loc.entry && SameName(p.name, key)) loc.entry = i;
  }
  return loc;
}

// The raw value of the key, when the file's section holds it.
std::optional<std::string> RawValue(const std::string& fileName, const std::string& section,
                                    const std::string& key) {
  const auto bytes = ReadBytes(fileName);
  if (!bytes) return std::nullopt;
  const std::vector<Line> lines = SplitLines(*bytes);
  const Location loc = Find(lines, section, key);
  if (!loc.entry) return std::nullopt;
  return std::string(ParseLine(lines[*loc.entry].text).value);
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

TIniFile::TIniFile(std::string fileName) : FileName_(std::move(fileName)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  const auto raw = RawValue(FileName_, section, key);
  if (!raw) return def;
  return CutChars(codepage::FromSystem(*raw), kMaxValueChars);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  const auto raw = RawValue(FileName_, section, key);
  if (!raw) return def;
  return ParseInt32(CutChars(codepage::FromSystem(*raw), kMaxValueChars)).value_or(def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return RawValue(FileName_, section, key).has_value();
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

  std::vector<Line> lines = SplitLines(bytes);
  const std::string eol = LineEnd(lines);
  const std::string rawKey = codepage::ToSystem(key);
  const std::string rawValue = codepage::ToSystem(value);
  const Location loc = Find(lines, section, key);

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
      header += codepage::ToSystem(section);
      header += ']';
      added.push_back({header, eol});
    }
    added.push_back({rawKey + "=" + rawValue, eol});
    if (at > 0 && lines[at - 1].eol.empty()) lines[at - 1].eol = eol;
    lines.insert(lines.begin() + at, added.begin(), added.end());
  }

  std::string out;
  out.reserve(bytes.size() + rawKey.size() + rawValue.size() + section.size() + 8);
  for (const Line& l : lines) out += l.text + l.eol;

  std::ofstream file(FsPath(FileName_), std::ios::binary | std::ios::trunc);
  if (!file) throw EWriteError(failure);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  file.close();
  if (!file) throw EWriteError(failure);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}
