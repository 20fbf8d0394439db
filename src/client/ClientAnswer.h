// Reading an answer of the interface server: its fields, its result and a readable form.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/ClientStatus.h"

// One value of an answer: an element without element children, and its text.
struct TAnswerField {
  std::string Name;
  std::string Value;

  bool operator==(const TAnswerField&) const = default;
};

// An answer document as the client reads it.
struct TAnswer {
  // False when the bytes are no well-formed document with one root element.
  bool Readable = false;
  // The root element's name ("DoorResponse", "PoliceResponse").
  std::string Root;
  // Every element without element children, in document order (a police guest's values
  // included), with its text.
  std::vector<TAnswerField> Fields;
  // The text of the first "ResultCode" element; absent when there is none (police answers).
  std::optional<std::string> ResultCode;
};

// Reads the answer document (UTF-8, without its 0 byte).
TAnswer ReadAnswer(std::string_view document);

// The exit status an answer gives: success for "200" and for a readable answer without a
// result code, failure for any other code and for an unreadable answer.
EClientStatus AnswerStatus(const TAnswer& answer);

// One line per field, "Name: value" ("Name:" when the value is empty), each ended by '\n'; an
// answer without fields gives its root element's name alone ("PoliceResponse:"). Values are
// shown as TerminalText.
std::string FormatAnswer(const TAnswer& answer);

// The text safe to show on a terminal: control characters (C0, DEL, C1), which could move
// the cursor or change the terminal's state, and bytes that are no UTF-8 character are shown
// as escapes (\t, \n, \r, \xHH, \uHHHH), and a backslash as \\, so what is shown reads back
// as what came.
std::string TerminalText(std::string_view text);
