#include "SimIniFile.h"

#include <algorithm>

namespace sims {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return lower(x) == lower(y);
  });
}

// Blank, or a comment after blanks.
bool IsBlankOrComment(std::string_view text) {
  text = TrimBlanks(text);
  return text.empty() || text.front() == ';' || text.front() == '#';
}

// Splits what follows '=' into the value and the comment (with the blanks before it). A ';'
// that begins the value or follows a blank starts the comment; a value in double quotes is
// taken as it stands between the first and the last quote. False when text follows a
// closing quote that is no comment.
bool SplitValue(std::string_view rest, std::string& value, std::string& comment) {
  std::size_t start = 0;
  while (start < rest.size() && IsBlank(rest[start])) ++start;
  std::string_view body = rest.substr(start);
  if (!body.empty() && body.front() == '"') {
    std::size_t close = body.rfind('"');
    if (close > 0) {
      std::string_view after = body.substr(close + 1);
      if (!TrimBlanks(after).empty() && TrimBlanks(after).front() != ';') return false;
      value = std::string(body.substr(1, close - 1));
      comment = std::string(after);
      return true;
    }
  }
  std::size_t end = body.size();
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == ';' && (i == 0 || IsBlank(body[i - 1]))) {
      end = i;
      break;
    }
  }
  std::size_t valueEnd = end;
  while (valueEnd > 0 && IsBlank(body[valueEnd - 1])) --valueEnd;
  value = std::string(body.substr(0, valueEnd));
  comment = std::string(valueEnd == 0 ? rest : body.substr(valueEnd));
  return true;
}

// The value as it is written so that SplitValue gives it back: in quotes when it would
// otherwise lose blanks, a leading quote or text that reads as a comment.
std::string WrittenValue(std::string_view value) {
  bool quote =
      !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || value.front() == '"');
  for (std::size_t i = 0; !quote && i < value.size(); ++i)
    quote = value[i] == ';' && (i == 0 || IsBlank(value[i - 1]));
  if (!quote) return std::string(value);
  // Built by appending: GCC 12 warns falsely on "literal" + std::string&& at -O2.
  std::string quoted(1, '"');
  quoted.append(value);
  quoted += '"';
  return quoted;
}

}  // namespace

bool TSimIniFile::Parse(std::string_view text) {
  Lines_.clear();
  LineEnd_.assign(1, '\n');
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string section;
  bool inSection = false;
  bool firstLine = true;
  while (!text.empty()) {
    std::size_t newline = text.find('\n');
    std::string_view raw = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    if (!raw.empty() && raw.back() == '\r') {
      raw.remove_suffix(1);
      if (firstLine) LineEnd_ = "\r\n";
    }
    firstLine = false;

    TLine line;
    line.Text = std::string(raw);
    std::string_view trimmed = TrimBlanks(raw);
    if (IsBlankOrComment(trimmed)) {
      line.Section = section;
    } else if (trimmed.front() == '[') {
      std::size_t close = trimmed.find(']');
      if (close == std::string_view::npos || !IsBlankOrComment(trimmed.substr(close + 1)))
        return false;
      section = std::string(TrimBlanks(trimmed.substr(1, close - 1)));
      inSection = true;
      line.Section = section;
    } else {
      std::size_t equals = raw.find('=');
      if (equals == std::string_view::npos || !inSection) return false;
      line.Key = std::string(TrimBlanks(raw.substr(0, equals)));
      if (line.Key.empty()) return false;
      if (!SplitValue(raw.substr(equals + 1), line.Value, line.Comment)) return false;
      line.Section = section;
    }
    Lines_.push_back(std::move(line));
  }
  return true;
}

std::optional<std::string> TSimIniFile::Value(std::string_view section,
                                              std::string_view key) const {
  for (const TLine& line : Lines_)
    if (!line.Key.empty() && SameName(line.Section, section) && SameName(line.Key, key))
      return line.Value;
  return std::nullopt;
}

void TSimIniFile::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  for (TLine& line : Lines_) {
    if (!line.Key.empty() && SameName(line.Section, section) && SameName(line.Key, key)) {
      line.Value = std::string(value);
      // A comment stays one only with a blank before it.
      if (!line.Comment.empty() && !IsBlank(line.Comment.front())) line.Comment.insert(0, " ");
      line.Text = line.Key + "=" + WrittenValue(value) + line.Comment;
      return;
    }
  }
  TLine added;
  added.Section = std::string(section);
  added.Key = std::string(key);
  added.Value = std::string(value);
  added.Text = added.Key + "=" + WrittenValue(value);

  // After the last key line of the section, or right after its header.
  std::size_t at = Lines_.size() + 1;
  for (std::size_t i = 0; i < Lines_.size(); ++i) {
    if (!SameName(Lines_[i].Section, section)) continue;
    bool header = Lines_[i].Key.empty() && TrimBlanks(Lines_[i].Text).substr(0, 1) == "[";
    if (header || !Lines_[i].Key.empty()) at = i + 1;
  }
  if (at > Lines_.size()) {
    TLine header;
    header.Section = added.Section;
    header.Text = "[" + added.Section + "]";
    Lines_.push_back(std::move(header));
    at = Lines_.size();
  }
  Lines_.insert(Lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(added));
}

std::string TSimIniFile::Text() const {
  std::string text;
  for (const TLine& line : Lines_) text += line.Text + LineEnd_;
  return text;
}

}  // namespace sims
