// Who gets in: a new connection passes the allowed clients, then its peer's cap, or is closed
// before any of its bytes is read. Refusals are logged one line a minute at most in all.
#pragma once

#include <asio/ip/tcp.hpp>

#include <memory>
#include <string>

#include "net/ConnectionLink.h"
#include "net/ConnectionTable.h"
#include "net/ListenRules.h"
#include "net/RefusalLog.h"

class TLogFile;

class TConnectionAdmission {
 public:
  // The rules, the table and `log` (its refusals' lines; null: nowhere) outlive it.
  TConnectionAdmission(const TListenRules& rules, TConnectionTable& connections,
                       const TLogFile* log)
      : Rules_(rules), Connections_(connections), Log_(log) {}

  // On the acceptor's strand: the connection entered on the table, or nullptr when it is
  // refused (and closed). A peer past its cap has its oldest idle connection closed first, on
  // that connection's strand.
  std::shared_ptr<TConnectionLink> Admit(asio::ip::tcp::socket socket);
  // On the acceptor's strand, at the stop: logs the refusals not yet written.
  void LogRest();

 private:
  // Logs a refused connection, one line a minute at most in all.
  void LogRefusal(const std::string& line);

  const TListenRules& Rules_;
  TConnectionTable& Connections_;
  const TLogFile* Log_;
  // The refusals' log lines; on the acceptor's strand.
  TRefusalLog Refusals_;
};
