// Small helpers shared by the tests: temporary directories, files, free ports.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace testsupport {

// A fresh directory under the system's temporary directory, removed with its content.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The directory with a trailing separator, as the program names its own directory.
  std::string dir() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

// Whole file as bytes; empty when missing.
std::string ReadFile(const std::filesystem::path& file);
// Replaces the file's content with the bytes.
void WriteFile(const std::filesystem::path& file, const std::string& bytes);
// A TCP port on the loopback address that was free a moment ago.
int FreePort();
// The value of a key in a section of an INI text, exactly as it is written after "key="
// (comment included); nullopt when absent.
std::optional<std::string> IniValue(const std::string& text, const std::string& section,
                                    const std::string& key);

}  // namespace testsupport
