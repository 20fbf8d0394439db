#include "host/ConnectionSession.h"

#include <string>
#include <string_view>

#include "host/ClientGone.h"
#include "host/RequestReader.h"
#include "host/ResponseWrite.h"
#include "host/WorkerHandOff.h"
#include "log/LogFileUnit.h"
#include "protocol/QueueWait.h"
#include "text/Utf8.h"

asio::awaitable<void> ServeConnection(const TSessionShared& shared,
                                      std::shared_ptr<TConnectionLink> link) {
  const TRequestDispatch& dispatch = shared.Dispatch;
  const TListenRules& rules = shared.Rules;
  TConnectionTable& connections = shared.Connections;
  std::string buffer;
  try {
    // The device worker writes without waiting; what the socket can't take at once is left to
    // DeliverPending.
    link->Socket.non_blocking(true);
    for (;;) {
      auto handler = dispatch.CreateHandler ? dispatch.CreateHandler() : nullptr;
      if (buffer.empty()) connections.SetIdle(*link, true);
      // Up to and including the 0 byte; more than kMaxRequestBytes before it is an error. A
      // request has begun with its first byte: the connection is no longer idle.
      const size_t n = co_await ReadRequest(link, buffer, rules.RequestIdle,
                                            [&] { connections.SetIdle(*link, false); });
      const std::string request = utf8::DecodeRequest(std::string_view(buffer).substr(0, n - 1));
      buffer.erase(0, n);
      if (!handler) break;
      TSocketConnection connection(*link);
      // An error of the request comes back here as an exception: the request ended without an
      // answer, and so does the connection.
      // Whether the connection stays open is read right after the request, on the worker, so
      // that it follows the order in which requests were served.
      bool started = false;
      bool keepOpen = false;
      const auto queued = rules.Now();
      co_await RunOnWorker(shared.Worker, connections, [&] {
        bool gone = false;
        {
          // A request that had not started when the listener began to stop is dropped, and so
          // is one whose client has given up on it.
          std::lock_guard lock(link->Mutex);
          if (connections.Stopping() || link->Closed) return;
          gone = ClientGone(link->Socket);
          if (!gone) link->Busy = started = true;
        }
        if (gone) {
          LogLine("客户端已断开连接，请求不再执行: \r\n" + request);
          return;
        }
        if (WaitedPastQueueLimit(rules.QueueTimeout, queued, rules.Now())) {
          handler->AnswerFailed(connection, request);
        } else {
          handler->HandleRequest(connection, request);
        }
        handler.reset();
        keepOpen = dispatch.KeepOpen && dispatch.KeepOpen();
      });
      if (!started) break;
      // A stop that came while the request ran ends the connection now; what the socket has
      // taken still reaches the client.
      link->WorkEnded(connections.Stopping());
      if (!co_await DeliverPending(link, shared.WriteTimeout, dispatch.WriteFailed) || !keepOpen ||
          connections.Stopping())
        break;
    }
  } catch (...) {
    // Closed or reset by the client, too long a request, an error of the request, or the
    // listener stopping.
  }
  link->Close();
  connections.Remove(*link);
}
