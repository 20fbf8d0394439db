#include "log/LogFileUnit.h"

#include <mutex>

#include "settings/AppPaths.h"
#include "text/CodePage.h"

#ifdef _WIN32
#include <cstdio>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

TLogFile* LogFile = nullptr;

namespace {

// One lock for the whole process: an entry is never interleaved with another.
std::mutex logMutex;

// Opens the file for appending (created when missing), writes the entry in one write and
// closes the file again; any failure drops the entry.
void AppendEntry(const std::string& fileName, const std::string& entry) {
#ifdef _WIN32
  std::FILE* file = std::fopen(fileName.c_str(), "ab");
  if (file == nullptr) return;
  std::fwrite(entry.data(), 1, entry.size(), file);
  std::fclose(file);
#else
  // The plain system calls: the C stream would add a seek and a status query to every entry.
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  size_t written = 0;
  while (written < entry.size()) {
    const ssize_t n = ::write(fd, entry.data() + written, entry.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  ::close(fd);
#endif
}

}  // namespace

TLogFile::TLogFile(std::string directory, std::function<bool()> enabled, TClock clock)
    : Enabled_(std::move(enabled)), Clock_(std::move(clock)) {
  FileName_ = JoinPath(directory, FormatDateTime("yyyymmdd", Clock_()) + ".LOG");
}

void TLogFile::WriteLine(std::string_view text) const {
  if (Enabled_ && !Enabled_()) return;
  std::lock_guard lock(logMutex);
  std::string line = FormatDateTime("yyyy-mm-dd hh:nn:ss ", Clock_());
  line.reserve(line.size() + text.size() + 2);
  line += text;
  std::string entry = codepage::ToSystem(line);
  entry += "\r\n";
  AppendEntry(FileName_, entry);
}

void LogLine(std::string_view text) {
  if (LogFile != nullptr) LogFile->WriteLine(text);
}
