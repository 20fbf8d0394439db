/*
 * Puts room start times and card history into a database, and holds what the database can't take
 * now in a queue, mirrored in a journal file, until it can. Submit first empties the queue through
 * WritePending and then makes its own write, so writes reach the backend in the order they came.
 * Attempt turns the backend's exceptions into an outcome: Failed keeps a write for later, Rejected
 * drops it. The public calls work on the queue and the backend under Mutex_; the private ones
 * expect it to be held.
 */
#include "kinds/door/store/DoorlockRecordManagerUnit.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "kinds/door/store/PostgresRecordStore.h"
#include "kinds/door/store/SqliteRecordStore.h"
#include "log/LogFileUnit.h"
#include "settings/AppPaths.h"
#include "settings/IniFileUnit.h"
#include "text/StringUtils.h"

TDoorlockRecordManager::TDoorlockRecordManager(std::unique_ptr<TRecordBackend> backend,
                                               std::string journalFile, TNoticeSink notice,
                                               const TLogFile* log)
    : Backend_(std::move(backend)),
      Notice_(notice ? std::move(notice) : TNoticeSink(JournalLine)),
      Log_(log) {
  // Without a file name the pending writes live in memory alone and end with this object.
  if (!journalFile.empty()) Journal_.emplace(std::move(journalFile));
}

TDoorlockRecordManager::~TDoorlockRecordManager() = default;

std::unique_ptr<TDoorlockRecordManager> TDoorlockRecordManager::Create(
    const std::string& directory, const std::string& settingsFile, const TLogFile* log) {
  const std::string connection =
      Trim(TIniFile(settingsFile).ReadString("Database", "Connection", ""));
  std::unique_ptr<TRecordBackend> backend;
  if (connection.empty()) {
    backend = std::make_unique<TSqliteRecordStore>(JoinPath(directory, "Client.db"));
  } else {
    backend = std::make_unique<TPostgresRecordStore>(connection);
  }
  // Both engines use the same pending file, so writes kept under one go to the other after a
  // change of Connection. The empty notice makes the constructor fall back to JournalLine.
  return std::make_unique<TDoorlockRecordManager>(
      std::move(backend), JoinPath(directory, "Client.pending"), TNoticeSink{}, log);
}

// A refusal does not start the failing state, because the store did answer; any other exception
// does, whether the step was a read or a write.
template <typename TStep>
TDoorlockRecordManager::TOutcome TDoorlockRecordManager::Attempt(TStep&& step) {
  // The engine's notes come before the step's own error: they are what it did first.
  auto notes = [&] {
    for (const std::string& line : Backend_->TakeNotes()) LogLine(Log_, line);
  };
  try {
    step();
    notes();
    return TOutcome::Done;
  } catch (const ERecordRejected& e) {
    notes();
    LogLine(Log_, e.what());
    return TOutcome::Rejected;
  } catch (const std::exception& e) {
    notes();
    LogLine(Log_, e.what());
    Failing(e.what());
  } catch (...) {
    notes();
    LogLine(Log_, "unknown database error");
    Failing("unknown database error");
  }
  return TOutcome::Failed;
}

// Gives notice once per outage: of ten failed calls in a row only the first is announced, though
// Attempt logs each of them.
void TDoorlockRecordManager::Failing(const std::string& message) {
  if (Failing_) return;
  Failing_ = true;
  Notice_("record store failing (" + message + "); its writes are kept until it works again");
}

// The outage ends only with an empty queue: while even one write is still pending, the notice
// waits.
void TDoorlockRecordManager::Working() {
  if (!Failing_ || !Pending_.empty()) return;
  Failing_ = false;
  Notice_("record store working again");
}

void TDoorlockRecordManager::ShowPending() {
  PendingShown_ = Pending_.size();
}

void TDoorlockRecordManager::LoadJournal() {
  if (JournalLoaded_ || !Journal_) return;
  // Set before the attempt, so the file is claimed and read once. If either fails, Journal_ is
  // dropped, which keeps this run from overwriting a file it has not read.
  JournalLoaded_ = true;
  TPendingJournal::TLoaded loaded;
  try {
    if (!Journal_->Claim()) {
      // Another run in the folder keeps its own; this one keeps its writes in memory.
      LogLine(Log_, Journal_->File() + " is in use by another run");
      Journal_.reset();
      return;
    }
    loaded = Journal_->Load();
  } catch (const std::exception& e) {
    // Left as it is for a later run; this one keeps its writes in memory.
    LogLine(Log_, e.what());
    Journal_.reset();
    return;
  }
  if (loaded.DamagedLines > 0) {
    LogLine(Log_, Journal_->File() + ": " + std::to_string(loaded.DamagedLines) +
                      " damaged line(s) skipped");
    JournalStale_ = true;
  }
  // The file's writes come from an earlier run, so they go ahead of those in memory.
  Pending_.insert(Pending_.begin(), loaded.Writes.begin(), loaded.Writes.end());
  ShowPending();
  if (JournalStale_) SaveJournal();
}

// A failure leaves the queue intact in memory and marks the file stale, so the next write kept
// rewrites it whole. JournalFailing_ holds the log to one line until a rewrite succeeds.
void TDoorlockRecordManager::SaveJournal() {
  if (!Journal_ || !JournalLoaded_) return;
  try {
    Journal_->Replace(Pending_);
    JournalStale_ = false;
    JournalFailing_ = false;
  } catch (const std::exception& e) {
    JournalStale_ = true;
    if (!JournalFailing_) LogLine(Log_, e.what());
    JournalFailing_ = true;
  }
}

void TDoorlockRecordManager::Keep(const TPendingWrite& write) {
  Pending_.push_back(write);
  ShowPending();
  if (!Journal_ || !JournalLoaded_) return;
  // After a failed write the file's end may hold part of a line: the whole file anew.
  if (JournalStale_) {
    SaveJournal();
    return;
  }
  try {
    Journal_->Append(write);
  } catch (const std::exception& e) {
    JournalStale_ = true;
    if (!JournalFailing_) LogLine(Log_, e.what());
    JournalFailing_ = true;
  }
}

TDoorlockRecordManager::TOutcome TDoorlockRecordManager::Write(const TPendingWrite& write) {
  switch (write.Kind) {
    case TPendingWrite::TKind::RoomTime: {
      int64_t changed = 0;
      const TOutcome update =
          Attempt([&] { changed = Backend_->UpdateLastCheckInTime(write.RoomNo, write.Time); });
      // An update that changed no row means the room is not there yet, so it is created. If that
      // fails, the whole write counts as failed and is later retried from the update.
      if (update != TOutcome::Done || changed != 0) return update;
      const TOutcome insert = Write(TPendingWrite::NewRoom(write.RoomNo, write.Time));
      if (insert != TOutcome::Done) LogLine(Log_, "创建房间失败");
      return insert;
    }
    case TPendingWrite::TKind::NewRoom: {
      const TOutcome insert = Attempt([&] { Backend_->InsertRoom(write.RoomNo, write.Time); });
      if (insert == TOutcome::Done) LogLine(Log_, "新建房间" + write.RoomNo);
      return insert;
    }
    case TPendingWrite::TKind::History:
      return Attempt([&] { Backend_->InsertIssueCardRecord(write.Record); });
  }
  // A kind outside the three counts as refused, so it is dropped and can't block the queue.
  return TOutcome::Rejected;
}

// Works from the oldest write and stops at the first failure. With three pending and the second
// failing, the first is removed, the file is rewritten with two, and the answer is false.
bool TDoorlockRecordManager::WritePending() {
  LoadJournal();
  if (Pending_.empty()) return true;
  bool written = false;
  while (!Pending_.empty()) {
    // A write the store refuses is logged and dropped: it would block every later one.
    if (Write(Pending_.front()) == TOutcome::Failed) break;
    Pending_.pop_front();
    written = true;
  }
  if (written) {
    ShowPending();
    SaveJournal();
    Working();
  }
  return Pending_.empty();
}

bool TDoorlockRecordManager::Submit(const TPendingWrite& write) {
  // While older writes remain, the new one is not even tried, or it would overtake them.
  if (!WritePending()) {
    Keep(write);
    return false;
  }
  switch (Write(write)) {
    case TOutcome::Done:
      Working();
      return true;
    case TOutcome::Failed:
      Keep(write);
      return false;
    case TOutcome::Rejected:
      break;
  }
  return false;
}

size_t TDoorlockRecordManager::PendingWrites() const {
  std::lock_guard lock(Mutex_);
  return Pending_.size();
}

bool TDoorlockRecordManager::Connect() {
  std::lock_guard lock(Mutex_);
  LoadJournal();
  if (Attempt([&] { Backend_->Connect(); }) != TOutcome::Done) return false;
  // Its result is ignored: true tells that the connection stands, not that the queue is empty.
  WritePending();
  return true;
}

std::optional<TDateTime> TDoorlockRecordManager::FindLastCheckInTime(const std::string& RoomNo) {
  std::lock_guard lock(Mutex_);
  WritePending();
  // The pending times go in as the update does: the latest stays.
  std::optional<TDateTime> pending;
  // With 09:00 and 10:00 pending for the room the answer is 10:00, whatever their order in the
  // queue.
  for (const TPendingWrite& write : Pending_) {
    if (write.Kind != TPendingWrite::TKind::History && write.RoomNo == RoomNo)
      pending = std::max(pending.value_or(write.Time), write.Time);
  }
  if (pending) return pending;
  // Nothing pending for the room: the store has its time, even when it takes no writes.
  TDateTime value = 0;
  // Zero means the store has no time for the room; an empty result means that it could not be
  // read. IssueGuestCard writes a copy card in the first case and not in the second.
  if (Attempt([&] { value = Backend_->SelectLastCheckInTime(RoomNo); }) != TOutcome::Done)
    return std::nullopt;
  return value;
}

// Gives 0 both for a room without a time and for a failed read; callers that must tell them apart
// use FindLastCheckInTime.
TDateTime TDoorlockRecordManager::GetLastCheckInTime(const std::string& RoomNo) {
  // Locks in FindLastCheckInTime.
  return FindLastCheckInTime(RoomNo).value_or(0);
}

void TDoorlockRecordManager::UpdateLastCheckInTime(const std::string& RoomNo,
                                                   TDateTime LastCheckInTime) {
  std::lock_guard lock(Mutex_);
  Submit(TPendingWrite::RoomTime(RoomNo, LastCheckInTime));
}

bool TDoorlockRecordManager::InsertRoom(const std::string& RoomNo, TDateTime LastCheckInTime) {
  std::lock_guard lock(Mutex_);
  return Submit(TPendingWrite::NewRoom(RoomNo, LastCheckInTime));
}

// Nothing is returned or raised for a store error: a failed row waits in the queue, a refused one
// is only logged.
void TDoorlockRecordManager::AddIssueCardRecord(const TIssueCardRecord& Record) {
  std::lock_guard lock(Mutex_);
  Submit(TPendingWrite::History(Record));
}
