#include "protocol/ResponseFraming.h"

#include <exception>

#include "log/LogFileUnit.h"

void SendResponse(TConnection& connection, const std::string& document) {
  try {
    std::string bytes;
    bytes.reserve(document.size() + 1);
    bytes.append(document);
    bytes.push_back('\0');
    connection.Write(bytes);
  } catch (const std::exception& e) {
    LogLine(e.what());
  } catch (...) {
    LogLine("Unknown error while writing the response");
  }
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
