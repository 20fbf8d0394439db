// How every kind's answer goes on the wire: the document, then one 0 byte, in one write. The
// document goes out as well-formed UTF-8 of XML 1.0 characters: bytes that are no character
// and characters XML 1.0 forbids (controls a driver handed back) go out as U+FFFD, while the
// log keeps the document as the handler built it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "protocol/HandlerContract.h"

// A kind's rule for an answer that could not be written: its error's text logged, or dropped
// without a trace. The same whether the write failed at once or after the request ended.
enum class TFailedWrite { Logged, Dropped };

// Writes the document and its 0 byte in one write; a failure follows `rule`, never raised.
void SendResponse(TConnection& connection, const std::string& document, TFailedWrite rule);
// The rule as the listener applies it to an answer that failed after its request ended: told
// the error's text; empty for a rule that drops it.
std::function<void(const std::string&)> FailedWriteRule(TFailedWrite rule);

// A text made safe to stand inside an element: "&", "<" and ">" become references; any other
// byte goes out as it is.
std::string EscapeXml(std::string_view text);
