// How every kind's answer goes on the wire: the document, then one 0 byte, in one write. The
// document goes out as well-formed UTF-8 of XML 1.0 characters: bytes that are no character
// and characters XML 1.0 forbids (controls a driver handed back) go out as U+FFFD, while the
// log keeps the document as the front end built it.
#pragma once

#include <functional>
#include <string>

#include "text/XmlChars.h"

class TLogFile;

// A kind's rule for an answer that could not be written: its error's text logged, or dropped
// without a trace. The same whether the write failed at once or later.
enum class TFailedWrite { Logged, Dropped };

// The bytes that carry `document`: its XML text and one 0 byte.
std::string AnswerBytes(const std::string& document);
// The rule as the listener applies it: told the error's text (logged to `log`); empty for a
// rule that drops it.
std::function<void(const std::string&)> FailedWriteRule(TFailedWrite rule, const TLogFile* log);
