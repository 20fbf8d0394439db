#include "log/LogFileUnit.h"

#include <cstdio>
#include <mutex>

#include "settings/AppPaths.h"
#include "text/CodePage.h"

TLogFile* LogFile = nullptr;

namespace {
// One lock for the whole process: an entry is never interleaved with another.
std::mutex logMutex;
}  // namespace

TLogFile::TLogFile(std::string directory, std::function<bool()> enabled, TClock clock)
    : Enabled_(std::move(enabled)), Clock_(std::move(clock)) {
  FileName_ = JoinPath(directory, FormatDateTime("yyyymmdd", Clock_()) + ".LOG");
}

void TLogFile::WriteLine(std::string_view text) const {
  if (Enabled_ && !Enabled_()) return;
  std::lock_guard lock(logMutex);
  const std::string entry =
      codepage::ToSystem(FormatDateTime("yyyy-mm-dd hh:nn:ss ", Clock_()) + std::string(text)) +
      "\r\n";
  std::FILE* file = std::fopen(FileName_.c_str(), "ab");
  if (file == nullptr) return;
  std::fwrite(entry.data(), 1, entry.size(), file);
  std::fclose(file);
}

void LogLine(std::string_view text) {
  if (LogFile != nullptr) LogFile->WriteLine(text);
}
