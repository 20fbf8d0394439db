/*
 * Frames an answer document with its closing 0 byte and turns a failed-write rule into a callback.
 */
#include "frontends/xml/ResponseFraming.h"

#include "log/LogFileUnit.h"

std::string AnswerBytes(const std::string& document) {
  std::string bytes = xmlchars::ToXmlText(document);
  bytes.reserve(bytes.size() + 1);
  bytes.push_back('\0');
  return bytes;
}

std::function<void(const std::string&)> FailedWriteRule(TFailedWrite rule, const TLogFile* log) {
  if (rule == TFailedWrite::Dropped) return {};
  return [log](const std::string& text) { LogLine(log, text); };
}
