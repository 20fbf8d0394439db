#include "log/LogFileUnit.h"

#include <mutex>

#include "settings/AppPaths.h"
#include "text/CodePage.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#ifdef _WIN32
#include <cstdio>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

TLogFile* LogFile = nullptr;

namespace {

// One lock for the whole process: an entry is never interleaved with another.
std::mutex logMutex;

// Opens the file for appending (created when missing), writes the entry in one write and
// closes the file again. The system's error number when that fails, 0 when the entry is on
// disk; a part of the entry that a full disk let through is cut off again, so a failure never
// leaves half a line for the next entry to continue.
int AppendEntry(const std::string& fileName, const std::string& entry) {
#ifdef _WIN32
  std::FILE* file = std::fopen(fileName.c_str(), "ab");
  if (file == nullptr) return errno != 0 ? errno : EIO;
  const bool whole = std::fwrite(entry.data(), 1, entry.size(), file) == entry.size();
  const bool closed = std::fclose(file) == 0;
  return whole && closed ? 0 : (errno != 0 ? errno : EIO);
#else
  // The plain system calls: the C stream would add a seek and a status query to every entry.
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  size_t written = 0;
  int error = 0;
  while (written < entry.size()) {
    const ssize_t n = ::write(fd, entry.data() + written, entry.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    written += static_cast<size_t>(n);
  }
  if (error != 0 && written > 0) {
    // Appending put the part at the end of the file: cut it off there.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end >= static_cast<off_t>(written)) {
      [[maybe_unused]] const int cut = ::ftruncate(fd, end - static_cast<off_t>(written));
    }
  }
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
#endif
}

}  // namespace

TLogFile::TLogFile(std::string directory, std::function<bool()> enabled, TClock clock,
                   TNotice notice)
    : Enabled_(std::move(enabled)), Clock_(std::move(clock)), Notice_(std::move(notice)) {
  if (!Notice_) Notice_ = [](const std::string& line) { std::cerr << line << std::endl; };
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
  const int error = AppendEntry(FileName_, entry);
  if ((error != 0) == Failing_) return;
  Failing_ = error != 0;
  Notice_(Failing_ ? "Unable to write to the log " + FileName_ + ": " + std::strerror(error)
                   : "The log " + FileName_ + " is written again");
}

void LogLine(std::string_view text) {
  if (LogFile != nullptr) LogFile->WriteLine(text);
}
