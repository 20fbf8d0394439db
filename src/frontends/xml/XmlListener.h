// The TCP listener and its per-connection request pipeline: every connection is one coroutine
// on a small fixed pool of threads; a request is handed to the kind's front end, whose device
// carries its operation out on the device's worker. When the worker takes a request up, one
// whose client has closed or reset its connection meanwhile is dropped (a client waits for its
// answer with the connection open), with one log line. Peers
// outside the allowed clients are closed as they come in, so is a peer's connection past its
// cap, and a request not received whole within the reception limit ends its connection.
//
// The listener owns and composes its parts: the acceptor with its pause (ListenerAcceptor),
// who gets in (ConnectionAdmission), every connection and the stop's wait (ConnectionTable),
// a connection's session (ConnectionSession: its framing in RequestReader, its response write
// in ResponseWrite, their time limits in ConnectionDeadline) and the threads (ListenerThreads).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "frontends/xml/XmlDispatch.h"
#include "net/ListenRules.h"

class TXmlListener {
 public:
  // Bytes a request may hold before its 0 byte.
  static constexpr size_t kMaxRequest = 16384;

  // How long a client may take to accept a response before its connection is closed.
  static constexpr int kWriteTimeoutMs = 10000;
  // Pause before accepting again after the system ran out of descriptors, buffers or memory.
  static constexpr int kAcceptBackoffMs = 100;

  // One pool thread by default: the request work is on the device worker, and a second
  // thread only added a hand-over between the two for every completion.
  explicit TXmlListener(TRequestDispatch dispatch, int poolThreads = 1,
                        int writeTimeoutMs = kWriteTimeoutMs);
  // Stops as Deactivate does and waits for every pipeline, without limit.
  ~TXmlListener();

  // Sets where to listen, who may connect and how often, the reception limit of a request
  // and the device wait; before Bind. Without it: every address, anyone, 64, 30 s, 15 s.
  void SetListenRules(TListenRules rules);
  // Names the device it serves in its threads' log entries ("Encoder2"); before Activate.
  void SetLogLabel(std::string label);

  // Binds the port on the rules' address, without listening yet: clients are refused until
  // Activate. Raises an error with the system's text when the port can't be bound (another
  // program listens on it); then nothing is bound.
  void Bind(int port);
  // Listens on the bound port and serves its connections. Raises an error with the system's
  // text when it can't listen (another program began listening on the port since the bind).
  void Activate();
  // Bind, then Activate.
  void Activate(int port);
  // Stops accepting and waits for the pipelines to end, at most `timeoutMs` (-1: no limit).
  // Idle connections are closed at once, and so are those whose request has not started:
  // that request is dropped. A request already running on the device worker finishes, its
  // response is delivered, then its connection closes. False when some pipeline was still
  // busy after the wait; destruction then waits for it without limit.
  bool Deactivate(int timeoutMs = 5000);
  // The first half of Deactivate alone: accepts no more and closes the idle connections, at
  // once, so that several listeners stop together before each waits for its pipelines.
  void StopAccepting();

  bool Active() const { return Active_; }
  // The bound port (useful when asked for port 0).
  int Port() const { return Port_; }
  // Connections whose pipelines are running.
  size_t ConnectionCount() const;
  // Accepts that failed for want of system resources and were retried after a pause.
  size_t AcceptBackoffs() const;
  // Runs `back` on the listener's threads when they come to it and still accept; false when
  // the listener is not active.
  bool Probe(std::function<void()> back);

 private:
  struct Impl;
  std::unique_ptr<Impl> Impl_;
  bool Active_ = false;
  int Port_ = 0;
};
