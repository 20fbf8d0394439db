// The shared record store: a PostgreSQL database that several workstations use together,
// reached with libpq from a connection string ("host=desk-db dbname=doorlock user=frontdesk").
// The password never stands in the connection string: libpq's password file or service file
// supplies it. Date-times travel as text "yyyy-mm-dd hh:nn:ss.zzz" into columns of type
// timestamp without time zone; no time (0) as NULL; IsCopy as boolean. Every value is a
// statement parameter.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "doorlock/RecordBackend.h"

struct pg_conn;
struct pg_result;

class TPostgresRecordStore : public TRecordBackend {
 public:
  // Keeps the connection string; connects to nothing.
  explicit TPostgresRecordStore(std::string connectionString);
  ~TPostgresRecordStore() override;
  TPostgresRecordStore(const TPostgresRecordStore&) = delete;
  TPostgresRecordStore& operator=(const TPostgresRecordStore&) = delete;

  // Opens a new connection, closing the old one.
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
  // Session settings every connection needs: UTF-8 texts and ISO date output.
  void PrepareSession();
  // Runs one statement with text parameters (nullopt is NULL); raises on failure.
  TResult Exec(const char* sql, const TParams& params);

  std::string ConnectionString_;
  pg_conn* Conn_ = nullptr;
};
