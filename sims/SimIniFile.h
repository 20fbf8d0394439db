// A small INI text reader and writer of the simulators' own, so that a simulator
// needs nothing of the program it stands beside. It keeps every line it read, so writing a
// value back leaves comments, unknown keys and the order of the file as they were.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sims {

class TSimIniFile {
 public:
  // Reads the text; false when a line is neither blank, a comment, a [section] nor a
  // key=value line inside a section.
  bool Parse(std::string_view text);
  // The value of the key's first occurrence in the section (names without regard to case).
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  // Replaces the value of the key's first occurrence, keeping the line's comment, or adds the
  // key at the end of its section (adding the section at the end of the file).
  void SetValue(std::string_view section, std::string_view key, std::string_view value);
  // The whole text, with the line ending the file had (LF for a new file).
  std::string Text() const;

 private:
  struct TLine {
    std::string Text;     // the line as it is written, without its line ending
    std::string Section;  // the section the line belongs to
    std::string Key;      // the key name of a key=value line; empty otherwise
    std::string Value;    // the value of a key=value line, comment and quotes removed
    std::string Comment;  // a key line's comment, with the blanks before it
  };

  std::vector<TLine> Lines_;
  std::string LineEnd_ = "\n";
};

}  // namespace sims
