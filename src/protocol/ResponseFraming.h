// How every kind's answer goes on the wire: the document, then one 0 byte, in one write. The
// document goes out as well-formed UTF-8 of XML 1.0 characters: bytes that are no character
// and characters XML 1.0 forbids (controls a driver handed back) go out as U+FFFD, while the
// log keeps the document as the handler built it.
#pragma once

#include <string>
#include <string_view>

#include "protocol/HandlerContract.h"

// Writes the document and its 0 byte in one write; a failure is logged, never raised.
void SendResponse(TConnection& connection, const std::string& document);
// The same for the kinds whose answers leave no trace of a failed write: a failure is
// dropped without a log line.
void SendResponseSilently(TConnection& connection, const std::string& document);

// A text made safe to stand inside an element: "&", "<" and ">" become references; any other
// byte goes out as it is.
std::string EscapeXml(std::string_view text);
