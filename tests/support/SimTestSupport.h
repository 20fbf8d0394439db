// Shared pieces of the driver library tests: a fresh directory holding copies of built
// simulator libraries, and their state files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "TestSupport.h"

namespace kindstest {

// The build's simulators without their optional ShowOptions function.
inline const std::filesystem::path WithoutOptions = DOORLOCK_SIMS_WITHOUT_OPTIONS_DIR;

// A directory that libraries are copied into and loaded from.
class TSimDir {
 public:
  // Copies a library file (by its file name) from the build's installation or another folder.
  void Install(const std::string& fileName,
               const std::filesystem::path& from = DOORLOCK_BIN_DIR) const {
    std::filesystem::copy_file(from / fileName, Dir_.path() / fileName,
                               std::filesystem::copy_options::overwrite_existing);
  }
  // Copies a library file under another name.
  void InstallAs(const std::string& fileName, const std::string& as) const {
    std::filesystem::copy_file(std::filesystem::path(DOORLOCK_BIN_DIR) / fileName,
                               Dir_.path() / as);
  }
  // The directory with its trailing separator, as the bindings take it.
  std::string Dir() const { return Dir_.dir(); }

  void WriteIni(const std::string& name, const std::string& text) const {
    testsupport::WriteFile(Dir_.path() / name, text);
  }
  std::string Ini(const std::string& name) const {
    return testsupport::ReadFile(Dir_.path() / name);
  }
  std::optional<std::string> Value(const std::string& name, const std::string& section,
                                   const std::string& key) const {
    return testsupport::IniValue(Ini(name), section, key);
  }

 private:
  testsupport::TempDir Dir_;
};

}  // namespace kindstest
