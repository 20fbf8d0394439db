#include "log/LogFileUnit.h"

#include <mutex>

#include "settings/AppPaths.h"
#include "text/CodePage.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

#ifdef _WIN32
#include <cstdio>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// What the calling thread serves, set by SetThreadLogLabel.
thread_local std::string threadLabel;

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
  // The log holds guests' records: a new file is its owner's and group's alone.
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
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

// The day a name "yyyymmdd" or "yyyymmdd.LOG" stands for, as a whole day count; empty for
// any other name (other digits, letters, another ending, a day that no calendar has).
std::optional<long> DayNumber(const std::string& name, std::string_view ending) {
  if (name.size() != 8 + ending.size() || name.compare(8, std::string::npos, ending) != 0)
    return std::nullopt;
  for (size_t i = 0; i < 8; ++i)
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
  TDateTimeParts day;
  day.Year = std::stoi(name.substr(0, 4));
  day.Month = std::stoi(name.substr(4, 2));
  day.Day = std::stoi(name.substr(6, 2));
  if (!IsValidDateTime(day)) return std::nullopt;
  return std::lround(EncodeDateTime(day));
}

}  // namespace

TLogFile::TLogFile(std::string directory, std::function<bool()> enabled, TClock clock,
                   TNotice notice, TLogDays days, std::string codeSet)
    : Directory_(std::move(directory)),
      Enabled_(std::move(enabled)),
      Clock_(std::move(clock)),
      Notice_(std::move(notice)),
      Days_(days),
      CodeSet_(std::move(codeSet)) {
  if (!Notice_) Notice_ = JournalLine;
  Day_ = FormatDateTime("yyyymmdd", Clock_());
  FileName_ = JoinPath(Directory_, Day_ + ".LOG");
  RemoveOldFiles(Day_);
}

std::string TLogFile::FileName() const {
  std::lock_guard lock(NameMutex_);
  return FileName_;
}

void TLogFile::RemoveOldFiles(const std::string& today) const {
  if (Days_.KeepDays <= 0) return;
  const std::optional<long> todayNumber = DayNumber(today, "");
  if (!todayNumber) return;
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator it(Directory_.empty() ? fs::path(".") : fs::path(Directory_), error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    const std::optional<long> day = DayNumber(name, ".LOG");
    if (!day || *todayNumber - *day <= Days_.KeepDays) continue;
    // Only plain files: a folder or a link of such a name is someone's own.
    std::error_code kind;
    if (!it->is_regular_file(kind) || it->is_symlink(kind)) continue;
    const std::string path = JoinPath(Directory_, name);
    if (path == FileName_) continue;
    std::error_code removed;
    if (!fs::remove(it->path(), removed) && removed)
      Notice_("Unable to delete the old log " + path + ": " + removed.message());
  }
}

void TLogFile::WriteLine(std::string_view text) const {
  if (Enabled_ && !Enabled_()) return;
  std::lock_guard lock(Mutex_);
  const TDateTime now = Clock_();
  std::string line = FormatDateTime("yyyy-mm-dd hh:nn:ss ", now);
  // The first entry of another day: that day's file, and the files it puts past KeepDays go.
  if (std::string day = FormatDateTime("yyyymmdd", now); day != Day_) {
    Day_ = std::move(day);
    if (Days_.NewEachDay) {
      std::lock_guard nameLock(NameMutex_);
      FileName_ = JoinPath(Directory_, Day_ + ".LOG");
    }
    RemoveOldFiles(Day_);
  }
  line.reserve(line.size() + threadLabel.size() + 3 + text.size() + 2);
  if (!threadLabel.empty()) line += "[" + threadLabel + "] ";
  line += text;
  std::string entry = codepage::ToCodeSet(line, CodeSet_);
  entry += "\r\n";
  const int error = AppendEntry(FileName_, entry);
  if ((error != 0) == Failing_) return;
  Failing_ = error != 0;
  Notice_(Failing_ ? "Unable to write to the log " + FileName_ + ": " + std::strerror(error)
                   : "The log " + FileName_ + " is written again");
}

void SetThreadLogLabel(std::string label) {
  threadLabel = std::move(label);
}

void LogLine(const TLogFile* log, std::string_view text) {
  if (log != nullptr) log->WriteLine(text);
}

void JournalLine(const std::string& line) {
  std::cerr << line << std::endl;
}
