#include "protocol/ResponseFraming.h"

#include <exception>

#include "log/LogFileUnit.h"

namespace {

// Writes the document and its 0 byte in one write; raises what the write raises.
void WriteResponse(TConnection& connection, const std::string& document) {
  std::string bytes;
  bytes.reserve(document.size() + 1);
  bytes.append(document);
  bytes.push_back('\0');
  connection.Write(bytes);
}

}  // namespace

void SendResponse(TConnection& connection, const std::string& document) {
  try {
    WriteResponse(connection, document);
  } catch (const std::exception& e) {
    LogLine(e.what());
  } catch (...) {
    LogLine("Unknown error while writing the response");
  }
}

void SendResponseSilently(TConnection& connection, const std::string& document) {
  try {
    WriteResponse(connection, document);
  } catch (...) {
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
