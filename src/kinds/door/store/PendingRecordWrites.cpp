/*
 * Turns pending store writes into checked text lines and back, and keeps those lines in a file. A
 * write becomes tab-led, escaped fields with a hash of them in front, and parsing undoes the same
 * steps in reverse, giving an empty result for whatever does not fit. The journal class builds on
 * that pair: loading parses line by line and counts what fails, appending adds one synced line,
 * and replacing rewrites or removes the whole file. The field order and field counts on the
 * writing and the reading side must change together, or lines already on disk stop loading.
 */
#include "kinds/door/store/PendingRecordWrites.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#endif

TPendingWrite TPendingWrite::RoomTime(std::string roomNo, TDateTime time) {
  TPendingWrite write;
  write.Kind = TKind::RoomTime;
  write.RoomNo = std::move(roomNo);
  write.Time = time;
  return write;
}

TPendingWrite TPendingWrite::NewRoom(std::string roomNo, TDateTime time) {
  TPendingWrite write = RoomTime(std::move(roomNo), time);
  write.Kind = TKind::NewRoom;
  return write;
}

TPendingWrite TPendingWrite::History(TIssueCardRecord record) {
  TPendingWrite write;
  write.Kind = TKind::History;
  write.Record = std::move(record);
  return write;
}

namespace {

uint32_t CheckValue(std::string_view text) {
  uint32_t hash = 2166136261u;
  for (const char c : text) {
    // The cast keeps bytes above 0x7F, as in UTF-8 text, from being sign-extended where char is
    // signed, which would change the hash between platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

std::string CheckText(std::string_view text) {
  char buffer[9];
  // Zero padding keeps the value at eight digits even for a small hash; the parser cuts the line
  // at that fixed width. The ninth byte of the buffer is the terminator.
  std::snprintf(buffer, sizeof buffer, "%08x", CheckValue(text));
  return buffer;
}

// The tab goes in front of the value, so an empty value still leaves a field behind. Escaping
// leaves raw tabs as separators only and keeps a line break in a value from ending the journal
// line.
void AddField(std::string& line, std::string_view value) {
  line += '\t';
  for (const char c : value) {
    switch (c) {
      case '\\':
        line += "\\\\";
        break;
      case '\t':
        line += "\\t";
        break;
      case '\n':
        line += "\\n";
        break;
      case '\r':
        line += "\\r";
        break;
      default:
        line += c;
    }
  }
}

std::string TimeField(TDateTime value) {
  return value == 0 ? std::string() : StoreDateTimeText(value, true);
}

// The fields of the text after the check value, unescaped; empty on a bad escape.
std::optional<std::vector<std::string>> SplitFields(std::string_view text) {
  // Each raw tab opens a new field: "\troom\t101\t" gives "room", "101" and an empty third field.
  std::vector<std::string> fields;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\t') {
      fields.emplace_back();
      continue;
    }
    // Text ahead of the first tab belongs to no field, so the line is malformed.
    if (fields.empty()) return std::nullopt;
    if (c != '\\') {
      fields.back() += c;
      continue;
    }
    // Steps onto the escaped character; a backslash at the very end has none.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        fields.back() += '\\';
        break;
      case 't':
        fields.back() += '\t';
        break;
      case 'n':
        fields.back() += '\n';
        break;
      case 'r':
        fields.back() += '\r';
        break;
      default:
        return std::nullopt;
    }
  }
  return fields;
}

// Counterpart of TimeField: an empty field is the time 0, while an empty result means text that
// does not parse. Callers must keep the two apart.
std::optional<TDateTime> ReadTime(const std::string& field) {
  if (field.empty()) return 0.0;
  return ParseStoreDateTime(field);
}

std::optional<int> ReadInt(const std::string& field) {
  // Eleven characters are enough for the longest 32-bit value, -2147483648.
  if (field.empty() || field.size() > 11) return std::nullopt;
  size_t used = 0;
  try {
    const long long value = std::stoll(field, &used);
    // A partly read field such as "12x" stops with used at 2 of 3 characters and is refused.
    if (used != field.size() || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int>(value);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Reads errno, so it has to be called before any other system call can change it.
std::runtime_error SystemError(const std::string& what, const std::string& file) {
#ifndef _WIN32
  return std::runtime_error(what + " " + file + ": " + std::strerror(errno));
#else
  return std::runtime_error(what + " " + file);
#endif
}

// Writes all of the text to the file (created when missing), appended or as its whole
// content, and syncs it to the disk.
void WriteSynced(const std::string& file, const std::string& text, bool append) {
#ifndef _WIN32
  const int fd =
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0600);
  if (fd < 0) throw SystemError("cannot open", file);
  size_t written = 0;
  while (written < text.size()) {
    // A single call may take only part of the text, so the loop goes on from the count already
    // written.
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A return of 0 sets no errno; without this the message would carry a stale error.
      if (n == 0) errno = EIO;
      // The error is built before the descriptor is closed, because closing may overwrite errno.
      const auto error = SystemError("cannot write", file);
      ::close(fd);
      throw error;
    }
    written += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const auto error = SystemError("cannot write", file);
    ::close(fd);
    throw error;
  }
  if (::close(fd) != 0) throw SystemError("cannot write", file);
#else
  std::ofstream out(file, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out << text;
  out.flush();
  if (!out) throw SystemError("cannot write", file);
#endif
}

// Makes the rename of a file in the directory last over a power cut.
void SyncDirectory(const std::string& file) {
#ifndef _WIN32
  // Built whole rather than assigned ".": GCC 12 warns falsely (-Wrestrict) on the assignment.
  const std::filesystem::path parent = std::filesystem::path(file).parent_path();
  // A bare file name has an empty parent path and lies in the current directory.
  const std::string directory = parent.empty() ? std::string(".") : parent.string();
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
#else
  (void)file;
#endif
}

}  // namespace

std::string PendingWriteLine(const TPendingWrite& write) {
  std::string text;
  switch (write.Kind) {
    case TPendingWrite::TKind::RoomTime:
    case TPendingWrite::TKind::NewRoom:
      AddField(text, write.Kind == TPendingWrite::TKind::RoomTime ? "room" : "newroom");
      AddField(text, write.RoomNo);
      AddField(text, TimeField(write.Time));
      break;
    case TPendingWrite::TKind::History: {
      const TIssueCardRecord& r = write.Record;
      AddField(text, "history");
      AddField(text, r.RegisterId);
      AddField(text, r.CardNo);
      AddField(text, r.RoomNo);
      AddField(text, std::to_string(r.CardType));
      AddField(text, TimeField(r.LastCheckInTime));
      AddField(text, TimeField(r.CheckInTime));
      AddField(text, TimeField(r.CheckOutTime));
      AddField(text, r.IsCopy ? "1" : "0");
      AddField(text, r.GuestName);
      AddField(text, TimeField(r.OpratingTime));
      // The first encoder's rows as an earlier version wrote them, which reads them still.
      if (r.EncoderNo != 1) AddField(text, std::to_string(r.EncoderNo));
      break;
    }
  }
  // The text starts with a tab, which the hash covers too, so the parser must hash everything from
  // the ninth character on.
  return CheckText(text) + text;
}

std::optional<TPendingWrite> ParsePendingWriteLine(std::string_view line) {
  // Eight check digits and at least one character after them; this also keeps the substr calls in
  // range.
  if (line.size() < 9) return std::nullopt;
  const std::string_view text = line.substr(8);
  if (line.substr(0, 8) != CheckText(text)) return std::nullopt;
  const auto fields = SplitFields(text);
  if (!fields || fields->empty()) return std::nullopt;
  const std::vector<std::string>& f = *fields;
  // The count includes the kind itself: kind, room, time.
  if ((f[0] == "room" || f[0] == "newroom") && f.size() == 3) {
    const auto time = ReadTime(f[2]);
    if (!time) return std::nullopt;
    return f[0] == "room" ? TPendingWrite::RoomTime(f[1], *time)
                          : TPendingWrite::NewRoom(f[1], *time);
  }
  // The kind and ten fields make 11; an encoder number makes 12.
  if (f[0] == "history" && (f.size() == 11 || f.size() == 12)) {
    TIssueCardRecord r;
    r.RegisterId = f[1];
    r.CardNo = f[2];
    r.RoomNo = f[3];
    const auto cardType = ReadInt(f[4]);
    const auto last = ReadTime(f[5]);
    const auto checkIn = ReadTime(f[6]);
    const auto checkOut = ReadTime(f[7]);
    const auto operating = ReadTime(f[10]);
    if (!cardType || !last || !checkIn || !checkOut || !operating) return std::nullopt;
    if (f[8] != "0" && f[8] != "1") return std::nullopt;
    r.CardType = *cardType;
    r.LastCheckInTime = *last;
    r.CheckInTime = *checkIn;
    r.CheckOutTime = *checkOut;
    r.IsCopy = f[8] == "1";
    r.GuestName = f[9];
    r.OpratingTime = *operating;
    // Without the twelfth field the record keeps its default EncoderNo.
    if (f.size() == 12) {
      const auto encoderNo = ReadInt(f[11]);
      if (!encoderNo) return std::nullopt;
      r.EncoderNo = *encoderNo;
    }
    return TPendingWrite::History(std::move(r));
  }
  return std::nullopt;
}

TPendingJournal::~TPendingJournal() {
#ifndef _WIN32
  if (LockFd_ >= 0) ::close(LockFd_);
#endif
}

bool TPendingJournal::Claim() {
#ifndef _WIN32
  // A repeated call keeps the lock already held instead of opening the file again.
  if (LockFd_ >= 0) return true;
  // The lock sits on a file of its own because Replace removes the journal or renames another file
  // over it, and a lock on the old file would not cover the new one.
  const std::string lockFile = File_ + ".lock";
  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw SystemError("cannot open", lockFile);
  // Does not wait: a lock held elsewhere gives false at once.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  LockFd_ = fd;
#endif
  return true;
}

TPendingJournal::TLoaded TPendingJournal::Load() const {
  TLoaded loaded;
  std::error_code ec;
  if (!std::filesystem::exists(File_, ec)) return loaded;
  std::ifstream in(File_, std::ios::binary);
  if (!in) throw SystemError("cannot read", File_);
  std::string line;
  // A last line without its line break is still returned here, so a cut-off write reaches the
  // check and is counted as damaged.
  while (std::getline(in, line)) {
    if (auto write = ParsePendingWriteLine(line)) {
      loaded.Writes.push_back(std::move(*write));
    } else {
      ++loaded.DamagedLines;
    }
  }
  // The loop ends at the end of the file as well as on a read error; only the latter sets bad.
  if (in.bad()) throw SystemError("cannot read", File_);
  return loaded;
}

void TPendingJournal::Append(const TPendingWrite& write) {
  WriteSynced(File_, PendingWriteLine(write) + "\n", true);
}

void TPendingJournal::Replace(const std::deque<TPendingWrite>& writes) {
  std::error_code ec;
  if (writes.empty()) {
    std::filesystem::remove(File_, ec);
    if (ec) throw std::runtime_error("cannot remove " + File_ + ": " + ec.message());
    // Otherwise a power cut could bring the removed file back, and its finished writes would be
    // loaded again.
    SyncDirectory(File_);
    return;
  }
  std::string text;
  for (const TPendingWrite& write : writes) text += PendingWriteLine(write) + "\n";
  const std::string building = File_ + ".new";
  // The new content must be on the disk before the rename, so that the journal's name refers to
  // either the old list or the complete new one. Truncating clears a leftover from an interrupted
  // run.
  WriteSynced(building, text, false);
  std::filesystem::rename(building, File_, ec);
  if (ec) {
    std::filesystem::remove(building, ec);
    throw std::runtime_error("cannot replace " + File_ + ": " + ec.message());
  }
  SyncDirectory(File_);
}
