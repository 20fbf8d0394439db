// INI files with the rules of the Windows profile functions: section and key names match
// without regard to letter case, a value is read as at most 2047 characters, each write
// changes one entry and leaves every other section, key and comment as it was, and one pair of
// matching single or double quotes around a value is not part of it. Texts are UTF-8 here; the
// file holds them in the system code page, or in UTF-8 or UTF-16LE after a byte-order mark, and
// is written back in the form it was read in.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class TIniFile {
 public:
  // The file `fileName`; one without a byte-order mark holds its texts in `codeSet` (empty: the
  // system code page).
  explicit TIniFile(std::string fileName, std::string codeSet = {});

  const std::string& FileName() const { return FileName_; }

  // The value, or `def` when the file, section or key is missing.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  // Decimal, or hexadecimal after "0x"/"0X"; `def` when absent or not a whole 32-bit number.
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  // An integer that is not zero; `def` when absent or not a whole number.
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  // True when the section holds the key.
  bool ValueExists(const std::string& section, const std::string& key) const;
  // The names of the file's sections in their order, each once (the first spelling of names
  // that differ only in letter case); none when the file is missing.
  std::vector<std::string> Sections() const;
  // How many times the section's header stands in the file (letter case aside): of a section
  // written twice, only the first one's keys are read.
  std::size_t SectionHeaders(const std::string& section) const;

  // The key names of a section in their order, each once (the first spelling of names that
  // differ only in letter case); none when the file or the section is missing.
  std::vector<std::string> Keys(const std::string& section) const;
  // Writes one entry, creating the file and the section when missing. Raises EWriteError
  // "Unable to write to <file>" when the file can't be written.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

 private:
  std::string FileName_;
  std::string CodeSet_;
};
