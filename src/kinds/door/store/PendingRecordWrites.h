// Writes that the record store could not take yet, and the file that keeps them over a
// restart of the program.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kinds/door/store/RecordBackend.h"

// One write that the store has not taken yet.
struct TPendingWrite {
  enum class TKind {
    RoomTime,  // set a room's start time, inserting the room when it has no row
    NewRoom,   // insert a room with its start time
    History,   // insert one history row
  };
  TKind Kind = TKind::RoomTime;
  std::string RoomNo;       // RoomTime, NewRoom
  TDateTime Time = 0;       // RoomTime, NewRoom: the room's start time
  TIssueCardRecord Record;  // History

  static TPendingWrite RoomTime(std::string roomNo, TDateTime time);
  static TPendingWrite NewRoom(std::string roomNo, TDateTime time);
  static TPendingWrite History(TIssueCardRecord record);
};

// The write as one line of the journal, without its line break: a check value (eight hex
// digits of a 32-bit FNV-1a hash over the rest of the line), then the kind and the fields,
// each after a tab; tab, line breaks and backslash inside a field are escaped with a
// backslash; times to the millisecond, 0 as an empty field. A history row's encoder number is
// its last field, left out for the first encoder (so a line without it is the first's).
std::string PendingWriteLine(const TPendingWrite& write);
// The write of a journal line; empty when the line is damaged (cut short, a wrong check value,
// a field that does not read).
std::optional<TPendingWrite> ParsePendingWriteLine(std::string_view line);

// The journal: one file holding the pending writes in order, one line each. New writes are
// appended and synced to the disk; a shorter list replaces the file as a whole (written beside
// it, synced, renamed over it), and an empty one removes it. A write cut short by a crash
// damages only the journal's last line, which loading skips. Raises std::runtime_error with
// the system's message when the file can't be read or written.
class TPendingJournal {
 public:
  explicit TPendingJournal(std::string file) : File_(std::move(file)) {}
  // Gives up the claim.
  ~TPendingJournal();
  TPendingJournal(const TPendingJournal&) = delete;
  TPendingJournal& operator=(const TPendingJournal&) = delete;

  const std::string& File() const { return File_; }

  // Claims the journal for this run, so that no other run of the program in the same folder
  // (another interface kind) writes the same pending writes twice: an exclusive lock on the
  // file + ".lock", held while this object lives. False when another run holds it; raises
  // when the lock file can't be made.
  bool Claim();

  struct TLoaded {
    std::vector<TPendingWrite> Writes;
    size_t DamagedLines = 0;
  };
  // The writes in the file; none when there is no file.
  TLoaded Load() const;
  // Adds one write at the end.
  void Append(const TPendingWrite& write);
  // Makes the file hold exactly these writes; removes it when there are none.
  void Replace(const std::deque<TPendingWrite>& writes);

 private:
  std::string File_;
  int LockFd_ = -1;
};
