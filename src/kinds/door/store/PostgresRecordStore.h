// The shared record store: a PostgreSQL database that several workstations use together,
// reached with libpq from a connection string ("host=desk-db dbname=doorlock user=frontdesk").
// The password never stands in the connection string: libpq's password file or service file
// supplies it. Date-times travel as text "yyyy-mm-dd hh:nn:ss.zzz" into columns of type
// timestamp without time zone; no time (0) as NULL; IsCopy as boolean. Every value is a
// statement parameter.
//
// No step waits long for a server that is unreachable or has gone silent: the connection is
// made with time limits of the program's own, added to the connection string unless it sets
// them itself, and an answer that does not come in time ends the connection and the operation
// with an error.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kinds/door/store/RecordBackend.h"

struct pg_conn;
struct pg_result;

// How long the store waits for the server.
struct TPostgresTimeLimits {
  // Making a connection (libpq connect_timeout, whole seconds, at least 2).
  int ConnectSeconds = 5;
  // One statement on the server (statement_timeout), and unacknowledged data on the socket
  // (tcp_user_timeout); keep-alive probes after as many seconds of silence.
  int StatementMilliseconds = 5000;
  // How long the program waits for a statement's answer, whatever the server does.
  int AnswerMilliseconds = 7000;
  // After a connection attempt that failed slowly (a time-out rather than a refusal),
  // operations fail at once with its error for this long instead of waiting again.
  int RetryAfterSeconds = 10;
};

// The libpq keywords and values a connection is made with: those of the connection string
// (keyword/value or URI form), and the limits' connect_timeout, tcp_user_timeout and
// keep-alives where the string sets none; "-c statement_timeout=..." is added to its server
// options unless they set statement_timeout. Raises EDatabaseError when the string does not
// parse.
std::vector<std::pair<std::string, std::string>> PostgresConnectionParameters(
    const std::string& connectionString, const TPostgresTimeLimits& limits);

class TPostgresRecordStore : public TRecordBackend {
 public:
  // Keeps the connection string; connects to nothing.
  explicit TPostgresRecordStore(std::string connectionString, TPostgresTimeLimits limits = {});
  ~TPostgresRecordStore() override;
  TPostgresRecordStore(const TPostgresRecordStore&) = delete;
  TPostgresRecordStore& operator=(const TPostgresRecordStore&) = delete;

  // Opens a new connection, closing the old one. A history table without EncoderNo gets the
  // column (noted); when the role may not change the table, the history rows go without it,
  // and the note (once) says what the administrator runs.
  void Connect() override;
  // A connection that was lost is re-established by the next operation: one attempt, whose
  // failure is that operation's error.
  TDateTime SelectLastCheckInTime(const std::string& roomNo) override;
  int64_t UpdateLastCheckInTime(const std::string& roomNo, TDateTime lastCheckInTime) override;
  void InsertRoom(const std::string& roomNo, TDateTime lastCheckInTime) override;
  void InsertIssueCardRecord(const TIssueCardRecord& record) override;

 private:
  using TParams = std::vector<std::optional<std::string>>;
  class TResult;

  // The connection, re-established once when it was lost.
  pg_conn* Conn();
  // Opens a new connection with the time limits; raises with libpq's message.
  void Open();
  // Closes the connection; the next operation makes a new one.
  void Drop();
  // Session settings every connection needs: UTF-8 texts and ISO date output.
  void PrepareSession();
  // Gives the history table its column EncoderNo when it lacks it.
  void AddEncoderColumn();
  // Runs one statement with text parameters (nullopt is NULL); raises on failure.
  TResult Exec(const char* sql, const TParams& params);

  std::string ConnectionString_;
  TPostgresTimeLimits Limits_;
  pg_conn* Conn_ = nullptr;
  // Until when operations fail at once after a slow failed connection attempt, and its error.
  std::chrono::steady_clock::time_point RetryAt_{};
  std::string RetryError_;
  // The history table has the column EncoderNo (or there is no such table).
  bool EncoderColumn_ = true;
  // A refused change of the table has been noted.
  bool EncoderColumnFailureNoted_ = false;
};
