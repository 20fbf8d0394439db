/*
 * Carries out one request and its answer over TCP as a chain of asynchronous steps: resolve,
 * connect, write, read. Each step's handler either starts the next step or calls Finish, and a
 * single run of the event loop drives the whole chain, so one timeout covers all of it. The shared
 * state is a TExchangeRun on the stack of Exchange, which lives for that one call.
 */
#include "client/ClientConnection.h"

#include <asio.hpp>

namespace {

using asio::ip::tcp;

// The state of one exchange while its handlers run.
struct TExchangeRun {
  // Declared before the resolver and the socket because both are built on it; destruction runs in
  // reverse, so it also outlives them.
  asio::io_context Io;
  tcp::resolver Resolver{Io};
  tcp::socket Socket{Io};
  std::string Request;
  std::string Received;
  bool Connected = false;
  bool Done = false;
  TExchange Result;

  void Finish(TExchange::End outcome, std::string error = {}) {
    Done = true;
    Result.Outcome = outcome;
    Result.Error = std::move(error);
  }

  void Start(const std::string& host, int port) {
    Resolver.async_resolve(host, std::to_string(port),
                           [this](const asio::error_code& ec, tcp::resolver::results_type found) {
                             if (ec) return Finish(TExchange::End::kNoConnection, ec.message());
                             Connect(found);
                           });
  }

  void Connect(const tcp::resolver::results_type& endpoints) {
    asio::async_connect(Socket, endpoints,
                        [this](const asio::error_code& ec, const tcp::endpoint&) {
                          if (ec) return Finish(TExchange::End::kNoConnection, ec.message());
                          Connected = true;
                          Send();
                        });
  }

  void Send() {
    asio::async_write(Socket, asio::buffer(Request),
                      [this](const asio::error_code& ec, std::size_t) {
                        if (ec) return Finish(TExchange::End::kNoAnswer, ec.message());
                        ReadAnswer();
                      });
  }

  void ReadAnswer() {
    asio::async_read_until(Socket, asio::dynamic_buffer(Received, kMaxAnswerBytes), '\0',
                           [this](const asio::error_code& ec, std::size_t length) {
                             if (ec == asio::error::eof)
                               return Finish(TExchange::End::kNoAnswer,
                                             "the server closed the connection");
                             if (ec == asio::error::not_found)
                               return Finish(TExchange::End::kNoAnswer, "the answer is too long");
                             if (ec) return Finish(TExchange::End::kNoAnswer, ec.message());
                             // The length includes the 0 byte: "abc" arrives with length 4 and
                             // three characters are kept. Bytes received after the 0 byte are
                             // ignored.
                             Result.Document = Received.substr(0, length - 1);
                             Finish(TExchange::End::kAnswer);
                           });
  }
};

}  // namespace

TExchange Exchange(const std::string& host, int port, const std::string& document,
                   std::chrono::milliseconds timeout) {
  TExchangeRun run;
  run.Request = document;
  run.Request.push_back('\0');
  run.Start(host, port);
  run.Io.run_for(timeout);
  // The loop can end by timeout with no handler having called Finish. Connected then decides
  // between the two outcomes, and this Finish sets Done so that the next line doesn't overwrite
  // it.
  if (!run.Done && run.Connected) run.Finish(TExchange::End::kNoAnswer, "no answer in time");
  if (!run.Done) run.Finish(TExchange::End::kNoConnection, "no connection in time");
  return run.Result;
}
