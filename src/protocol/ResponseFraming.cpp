#include "protocol/ResponseFraming.h"

#include <exception>

#include "log/LogFileUnit.h"
#include "text/XmlChars.h"

namespace {

// Writes the document and its 0 byte in one write; raises what the write raises. Whatever a
// driver handed back, the document goes out as well-formed UTF-8 of XML 1.0 characters.
void WriteResponse(TConnection& connection, const std::string& document) {
  std::string bytes = xmlchars::ToXmlText(document);
  bytes.reserve(bytes.size() + 1);
  bytes.push_back('\0');
  connection.Write(bytes);
}

}  // namespace

void SendResponse(TConnection& connection, const std::string& document, TFailedWrite rule) {
  try {
    WriteResponse(connection, document);
  } catch (const std::exception& e) {
    if (rule == TFailedWrite::Logged) LogLine(e.what());
  } catch (...) {
    if (rule == TFailedWrite::Logged) LogLine("Unknown error while writing the response");
  }
}

std::function<void(const std::string&)> FailedWriteRule(TFailedWrite rule) {
  if (rule == TFailedWrite::Dropped) return {};
  return [](const std::string& text) { LogLine(text); };
}

std::string EscapeXml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}
