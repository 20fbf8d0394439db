/*
 * Wires an acceptor, admission check, connection table, sessions and thread pool into one
 * listener. A socket goes from the acceptor to admission, and a connection let in runs as a
 * coroutine that the table keeps track of. Rules come before Bind, Bind before Activate; a stop
 * marks the table, closes the acceptor, waits for the sessions and only then joins the threads.
 */
#include "frontends/xml/XmlListener.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include <chrono>

#include "frontends/xml/ConnectionSession.h"
#include "frontends/xml/RequestReader.h"
#include "net/ConnectionAdmission.h"
#include "net/ConnectionTable.h"
#include "net/ListenerAcceptor.h"
#include "net/ListenerThreads.h"

static_assert(TXmlListener::kMaxRequest == kMaxRequestBytes);
static_assert(TXmlListener::kAcceptBackoffMs == TListenerAcceptor::kBackoffMs);

struct TXmlListener::Impl {
  Impl(TRequestDispatch dispatch, int poolThreads, int writeTimeoutMs)
      : Dispatch(std::move(dispatch)),
        PoolThreads(poolThreads),
        Sessions{Dispatch, Connections, Rules, std::chrono::milliseconds(writeTimeoutMs)} {}

  // First in, last out: every part below has its sockets and timers on its io_context.
  TListenerThreads Threads;
  TRequestDispatch Dispatch;
  TListenRules Rules;
  int PoolThreads;
  // What the pool threads' log entries begin with (a further encoder's name); empty: nothing.
  std::string LogLabel;
  TConnectionTable Connections;
  // Built from Dispatch, Connections and Rules, so it has to stay declared below them: members are
  // constructed in declaration order.
  TSessionShared Sessions;
  TConnectionAdmission Admission{Rules, Connections, Dispatch.Log};
  TListenerAcceptor Acceptor{Threads.Io()};

  // On the acceptor's strand: a connection let in gets its session on its own strand.
  void Accepted(asio::ip::tcp::socket socket) {
    // An empty link means the socket was not let in, and no session starts. The coroutine is
    // detached, so a stop learns of its end through Connections.
    if (auto link = Admission.Admit(std::move(socket)))
      asio::co_spawn(link->Socket.get_executor(), ServeConnection(Sessions, link), asio::detached);
  }
};

TXmlListener::TXmlListener(TRequestDispatch dispatch, int poolThreads, int writeTimeoutMs)
    : Impl_(std::make_unique<Impl>(std::move(dispatch), poolThreads, writeTimeoutMs)) {}

TXmlListener::~TXmlListener() {
  // With no time limit, no session or pool thread is left using Impl_ when it is destroyed.
  Deactivate(-1);
}

void TXmlListener::SetListenRules(TListenRules rules) {
  Impl_->Connections.SetPeerCap(rules.MaxPerClient);
  Impl_->Rules = std::move(rules);
}

void TXmlListener::SetLogLabel(std::string label) {
  Impl_->LogLabel = std::move(label);
}

void TXmlListener::Activate(int port) {
  Bind(port);
  Activate();
}

void TXmlListener::Bind(int port) {
  Port_ = Impl_->Acceptor.Bind(Impl_->Rules.Address, port);
}

void TXmlListener::Activate() {
  auto& impl = *Impl_;
  // Does nothing when already active or when no port is bound.
  if (Active_ || !impl.Acceptor.Bound()) return;
  // Listening comes before the threads start: if it raises an error, no thread runs and Active_
  // stays false.
  impl.Acceptor.Listen([&impl](asio::ip::tcp::socket socket) { impl.Accepted(std::move(socket)); });
  impl.Threads.Start(impl.PoolThreads, impl.LogLabel);
  Active_ = true;
}

void TXmlListener::StopAccepting() {
  if (!Active_) return;
  // Cleared first, so the call from Deactivate does nothing after an earlier StopAccepting.
  Active_ = false;
  auto& impl = *Impl_;
  impl.Connections.Stop();
  impl.Acceptor.Close([&impl] { impl.Admission.LogRest(); });
}

bool TXmlListener::Deactivate(int timeoutMs) {
  auto& impl = *Impl_;
  StopAccepting();
  // Asks the threads, not Active_, which is already false here. After a timed-out call they still
  // run, so a later call waits again.
  if (!impl.Threads.Running()) return true;
  if (!impl.Connections.WaitEnded(timeoutMs)) return false;
  impl.Threads.Join();
  return true;
}

size_t TXmlListener::ConnectionCount() const {
  return Impl_->Connections.Count();
}

size_t TXmlListener::AcceptBackoffs() const {
  return Impl_->Acceptor.Backoffs();
}

bool TXmlListener::Probe(std::function<void()> back) {
  if (!Active_) return false;
  Impl_->Acceptor.Probe(std::move(back));
  return true;
}
