#include "frontends/xml/ConnectionSession.h"

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <string>
#include <string_view>

#include "frontends/xml/RequestReader.h"
#include "frontends/xml/ResponseFraming.h"
#include "log/LogFileUnit.h"
#include "net/ClientGone.h"
#include "net/ResponseWrite.h"
#include "text/Utf8.h"

namespace {

// Hands the request to the kind's front end and resumes on the connection's strand with its
// reply. When its turn comes on the device's worker, a request is dropped when the listener
// began to stop or the connection closed meanwhile, and so is one whose client has given up
// on it (one log line); otherwise the connection is busy until its answer is written.
asio::awaitable<TXmlReply> ServeRequest(const TSessionShared& shared,
                                        std::shared_ptr<TConnectionLink> link,
                                        const std::string& request) {
  return asio::async_initiate<decltype(asio::use_awaitable), void(TXmlReply)>(
      [&shared, link, &request](auto handler) {
        auto resume = std::make_shared<decltype(handler)>(std::move(handler));
        const TRequestDispatch& dispatch = shared.Dispatch;
        TConnectionTable& connections = shared.Connections;
        auto started = std::make_shared<bool>(false);
        connections.HandOffBegins();
        dispatch.Service->Serve(
            request,
            [&dispatch, &connections, link, request, started] {
              bool gone = false;
              {
                std::lock_guard lock(link->Mutex);
                if (connections.Stopping() || link->Closed) return false;
                gone = ClientGone(link->Socket);
                if (!gone) link->Busy = true;
              }
              if (gone) {
                LogLine(dispatch.Log, "客户端已断开连接，请求不再执行: \r\n" + request);
                return false;
              }
              *started = true;
              if (dispatch.Started) dispatch.Started();
              return true;
            },
            [&dispatch, &connections, resume, started](TXmlReply reply) {
              if (reply.TakenUp) {
                if (!*started && dispatch.Started) dispatch.Started();
                if (dispatch.Ended) dispatch.Ended(reply.Outcome);
              }
              {
                auto ex = asio::get_associated_executor(*resume);
                asio::post(ex, [resume, reply = std::move(reply)]() mutable {
                  (*resume)(std::move(reply));
                });
              }
              // Only now is the worker done with the io_context (the executor above
              // included); the listener may go after this.
              connections.HandOffEnds();
            });
      },
      asio::use_awaitable);
}

}  // namespace

asio::awaitable<void> ServeConnection(const TSessionShared& shared,
                                      std::shared_ptr<TConnectionLink> link) {
  const TRequestDispatch& dispatch = shared.Dispatch;
  const TListenRules& rules = shared.Rules;
  TConnectionTable& connections = shared.Connections;
  const std::function<void(const std::string&)>& writeFailed = dispatch.WriteFailed;
  std::string buffer;
  try {
    // The answer is written without waiting on the client; what the socket can't take at once
    // is left to DeliverPending.
    link->Socket.non_blocking(true);
    for (;;) {
      if (buffer.empty()) connections.SetIdle(*link, true);
      // Up to and including the 0 byte; more than kMaxRequestBytes before it is an error. A
      // request has begun with its first byte: the connection is no longer idle.
      const size_t n = co_await ReadRequest(
          link, buffer, rules.RequestIdle, [&] { connections.SetIdle(*link, false); },
          dispatch.Log);
      const std::string request = utf8::DecodeRequest(std::string_view(buffer).substr(0, n - 1));
      buffer.erase(0, n);
      if (!dispatch.Service) break;
      const TXmlReply reply = co_await ServeRequest(shared, link, request);
      if (!reply.TakenUp) break;
      if (reply.Document) WriteAtOnce(*link, AnswerBytes(*reply.Document), writeFailed);
      // A stop that came while the request ran ends the connection now; what the socket has
      // taken still reaches the client.
      link->WorkEnded(connections.Stopping());
      if (!co_await DeliverPending(link, shared.WriteTimeout, writeFailed) || !reply.KeepOpen ||
          connections.Stopping())
        break;
    }
  } catch (...) {
    // Closed or reset by the client, too long a request, or the listener stopping.
  }
  link->Close();
  connections.Remove(*link);
}
