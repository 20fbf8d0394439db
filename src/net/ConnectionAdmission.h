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

class TConnectionAdmission {
 public:
  // The rules and the table outlive it.
  TConnectionAdmission(const TListenRules& rules, TConnectionTable& connections)
      : Rules_(rules), Connections_(connections) {}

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
  // The refusals' log lines; on the acceptor's strand.
  TRefusalLog Refusals_;
};
