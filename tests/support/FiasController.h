// The PMS's FIAS interface controller as the tests play it: it listens on a free loopback port
// for the service (the service's client role) or connects to it (its server role), sends
// records or any bytes, and reads the service's records, each read within a deadline.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackClient.h"
#include "text/FiasRecord.h"

namespace testsupport {

class FiasController {
 public:
  // Listens on a free port of the loopback address; records in the code page.
  explicit FiasController(std::string codePage = "UTF-8");
  ~FiasController();
  FiasController(const FiasController&) = delete;
  FiasController& operator=(const FiasController&) = delete;

  int Port() const { return port_; }
  // Waits for the service's next connection, closing the present one; false when none came.
  bool Accept(int patienceMs = kReadPatienceMs);
  // Connects to a service listening on the port; false when that failed.
  bool Connect(int port);
  // Sends a record given as its text ("KR|KC1|RN1203|"), framed and in the code page.
  void Send(const std::string& recordText);
  // Sends the bytes as they stand.
  void SendBytes(const std::string& bytes);
  // The service's next record; empty when the connection ended or none came in time.
  std::optional<TFiasRecord> Next(int patienceMs = kReadPatienceMs);
  // The next record with the id; the ones before it are skipped.
  std::optional<TFiasRecord> NextOf(const std::string& id, int patienceMs = kReadPatienceMs);
  // Whether the service closes the connection within the patience (records before that are
  // skipped).
  bool ClosedByService(int patienceMs = kReadPatienceMs);
  // Starts the link: LS, the service's records up to its LA (handed back, LA included), LA.
  std::vector<TFiasRecord> Link(int patienceMs = kReadPatienceMs);
  // Closes the present connection.
  void Close();

 private:
  std::string codePage_;
  int listenFd_ = -1;
  int fd_ = -1;
  int port_ = 0;
  TFiasRecordReader reader_;
  std::deque<std::string> frames_;
  bool ended_ = false;
};

}  // namespace testsupport
