/*
 * Turns the raw text of a log file into stamped entries and entries into single lines. ParseLog
 * converts the text to UTF-8 first and then groups its lines, with Stamped deciding where an entry
 * starts. LogEntryTexts runs it on a file and keeps the texts alone, while LogLinesOf works on
 * entries already parsed.
 */
#include "LogEntries.h"

#include "TestSupport.h"
#include "text/CodePage.h"

namespace testsupport {

namespace {

constexpr size_t kStampSize = 19;  // "yyyy-mm-dd hh:nn:ss"

bool Digits(const std::string& text, size_t at, size_t count) {
  for (size_t i = at; i < at + count; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Whether a line begins with "yyyy-mm-dd hh:nn:ss ".
bool Stamped(const std::string& line) {
  // The size test comes first because the indexing after it, in Digits too, has no bounds check;
  // index 19 must exist for the closing space. Only the shape counts, not whether the date is
  // real.
  return line.size() > kStampSize && Digits(line, 0, 4) && line[4] == '-' && Digits(line, 5, 2) &&
         line[7] == '-' && Digits(line, 8, 2) && line[10] == ' ' && Digits(line, 11, 2) &&
         line[13] == ':' && Digits(line, 14, 2) && line[16] == ':' && Digits(line, 17, 2) &&
         line[kStampSize] == ' ';
}

}  // namespace

std::vector<LogEntry> ParseLog(const std::string& fileText) {
  const std::string text = codepage::FromSystem(fileText);
  std::vector<LogEntry> entries;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // A first line without a stamp still opens an entry, with an empty stamp, so back() below has
    // an element to extend.
    if (Stamped(line) || entries.empty())
      entries.push_back(Stamped(line)
                            ? LogEntry{line.substr(0, kStampSize), line.substr(kStampSize + 1)}
                            : LogEntry{"", line});
    else
      entries.back().text += "\r\n" + line;
    // Steps over the two characters of the line break; after a last line without one this passes
    // the size and ends the loop.
    start = end + 2;
  }
  return entries;
}

std::vector<std::string> LogEntryTexts(const std::string& logFile) {
  std::vector<std::string> texts;
  for (LogEntry& entry : ParseLog(ReadFile(logFile))) texts.push_back(std::move(entry.text));
  return texts;
}

std::vector<std::string> LogLinesOf(const std::vector<LogEntry>& entries) {
  std::vector<std::string> lines;
  for (const LogEntry& entry : entries) {
    size_t start = 0;
    for (;;) {
      const size_t end = entry.text.find('\n', start);
      // On the last line end is npos, and substr cuts the huge count at the end of the text; an
      // empty text thus gives one empty line.
      std::string line = entry.text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return lines;
}

}  // namespace testsupport
