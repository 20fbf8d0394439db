// The door-lock record store: per room the start time of the last new guest card (T_Room),
// and the history of issued cards (T_IssueCardRecord). Either an embedded SQLite file
// (Client.db in the program's directory, the default) or a PostgreSQL database shared by
// several workstations ([Database] Connection= in Option.ini).
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kinds/door/store/PendingRecordWrites.h"
#include "kinds/door/store/RecordBackend.h"
#include "kinds/door/store/RoomTurns.h"

class TLogFile;

// Every operation catches its own errors, writes the error's message as one line to the
// log, and never raises to its caller.
//
// A write that the store can't take (it is unreachable, silent, locked, without its tables)
// is kept as a pending write, and the pending writes are tried again, in the order they were
// made, before every later operation; no operation's write overtakes them. A write the store
// refuses for itself (a key it has already, a value it does not take) is logged and not kept.
// With a journal file the pending writes are also kept on the disk and taken up again by the
// next run (the first run in a folder owns the journal; another keeps its own in memory). A
// lookup sees the pending writes: the latest of a room's pending start times is its time.
//
// The store's first failure is told once on the notice sink (standard error: the service's
// journal), and so is the first write that succeeds after it.
//
// One connection serves the whole process, and the device worker of every encoder calls on it:
// the store runs one public operation at a time, under its own lock, the pending writes and
// the journal included, so the operations of different encoders never interleave (an update
// and the insert of its room stay one operation). Standing takes no lock: any thread may ask
// it at any time.
//
// What the engine did to the tables when it connected (a store of an earlier version brought
// up to date, or left as it is) is logged, one line each.
class TDoorlockRecordManager {
 public:
  // Where the notices of a failing and a working store go: one line each.
  using TNoticeSink = std::function<void(const std::string&)>;

  // A store over the given engine, keeping its pending writes in `journalFile` when not
  // empty; notices to standard error when `notice` is empty; its log lines to `log` (null:
  // nowhere), which outlives it. Connects to nothing and reads no file.
  explicit TDoorlockRecordManager(std::unique_ptr<TRecordBackend> backend,
                                  std::string journalFile = {}, TNoticeSink notice = {},
                                  const TLogFile* log = nullptr);
  ~TDoorlockRecordManager();

  // The store the settings choose: `settingsFile` (Option.ini) [Database] Connection= a libpq
  // connection string for PostgreSQL; empty or absent for the SQLite file `directory` +
  // "Client.db" (`directory` ends with its separator). Its pending writes are kept in
  // `directory` + "Client.pending". Logs to `log`. Connects to nothing.
  static std::unique_ptr<TDoorlockRecordManager> Create(const std::string& directory,
                                                        const std::string& settingsFile,
                                                        const TLogFile* log);

  // Takes up the pending writes of the journal (the first time), opens the connection and
  // writes what is pending; false with the error logged when the connection fails.
  // Operations on a store that is not connected try to connect once each, and log their own
  // error when that fails.
  bool Connect();

  // The room's start time: the latest pending one, else the stored one; 0 when the room has no
  // row or its time is empty; empty when the lookup failed (logged).
  std::optional<TDateTime> FindLastCheckInTime(const std::string& RoomNo);
  // As FindLastCheckInTime, with 0 for a failed lookup.
  TDateTime GetLastCheckInTime(const std::string& RoomNo);
  // Sets the room's start time, unless the room holds a later one: a start time never goes
  // back (a card that took longer than a later one, another workstation's card, a clock set
  // back). When the room has no row, inserts it with InsertRoom and logs "创建房间失败" when that
  // fails. A failed update inserts nothing.
  void UpdateLastCheckInTime(const std::string& RoomNo, TDateTime LastCheckInTime);
  // Inserts one room and logs "新建房间" + the room key; false when the insert failed (then
  // pending, unless the store refused it).
  bool InsertRoom(const std::string& RoomNo, TDateTime LastCheckInTime);
  // Inserts one history row, written by the row's encoder (EncoderNo: 1 the first,
  // 2 [Encoder2] ...).
  void AddIssueCardRecord(const TIssueCardRecord& Record);

  // How many writes are pending.
  size_t PendingWrites() const;

  // How the store stands, for a report from any thread: failing since its last failure until
  // a write succeeds with nothing left pending, and its pending writes.
  struct TStanding {
    bool Failing = false;
    size_t Pending = 0;
  };
  TStanding Standing() const { return {Failing_.load(), PendingShown_.load()}; }

  // The rooms' turns of the cards that read and set the rooms' start times, across every
  // encoder that shares the store; apart from the store's own lock.
  TRoomTurns& RoomTurns() { return RoomTurns_; }

 private:
  enum class TOutcome { Done, Failed, Rejected };

  // Runs one store step; logs the engine's notes, on an error its message, and tells a
  // failure.
  template <typename TStep>
  TOutcome Attempt(TStep&& step);
  // One write on the store, with its log lines.
  TOutcome Write(const TPendingWrite& write);
  // A new write: the pending ones first, then this one; kept when the store can't take it.
  // Whether it was written.
  bool Submit(const TPendingWrite& write);
  // Writes the pending writes in order until one fails; true when none is left.
  bool WritePending();
  // Keeps a write that the store could not take.
  void Keep(const TPendingWrite& write);
  // Reads the journal's writes in once.
  void LoadJournal();
  // Brings the journal in line with the pending writes after some were written.
  void SaveJournal();
  void Failing(const std::string& message);
  void Working();
  // Brings the pending count that other threads read in line.
  void ShowPending();

  // Held by every public operation but Standing, for the whole operation; the private ones
  // run under it.
  mutable std::mutex Mutex_;
  std::unique_ptr<TRecordBackend> Backend_;
  std::optional<TPendingJournal> Journal_;
  TNoticeSink Notice_;
  const TLogFile* Log_;
  std::deque<TPendingWrite> Pending_;
  bool JournalLoaded_ = false;
  // The journal's file no longer matches the pending writes (a write to it failed).
  bool JournalStale_ = false;
  bool JournalFailing_ = false;
  // Written under the lock, read by Standing from any thread.
  std::atomic<bool> Failing_{false};
  // The pending writes' count as Standing reports it; brought in line by ShowPending.
  std::atomic<size_t> PendingShown_{0};
  TRoomTurns RoomTurns_;
};
