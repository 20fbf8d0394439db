// A request document of any interface kind, read the way every handler reads it: the root's
// `type` attribute and the root's element children by position.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// An error of the request as a whole: it ends without an answer.
class ERequestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TRequestDocument {
 public:
  // Parses the request text (UTF-8). Raises ERequestError when it is no well-formed document
  // with exactly one root element and no text beside it, or when a character reference names
  // a code point that is no XML character.
  explicit TRequestDocument(const std::string& request);
  ~TRequestDocument();
  TRequestDocument(const TRequestDocument&) = delete;
  TRequestDocument& operator=(const TRequestDocument&) = delete;

  // The root's `type` attribute, its name found without regard to letter case, trimmed; empty
  // when there is none.
  std::string Type() const;
  // The text of the root's element child at a 0-based position (whitespace, comments and
  // text between the elements do not count); empty when the root has no such child.
  std::optional<std::string> Field(int position) const;
  // The text of a position that must exist; raises ERequestError "List index out of bounds
  // (position)" when it doesn't.
  std::string Required(int position) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> Impl_;
};

// A Boolean text of a request: a number is true when not zero; otherwise "True" and "False"
// in any letter case; anything else is false.
bool RequestBool(const std::string& text);
