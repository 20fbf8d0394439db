#include "net/ListenerAcceptor.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/ip/v6_only.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>

#include <chrono>
#include <system_error>

using asio::ip::tcp;

namespace {

// Accept errors that mean the system is short of descriptors, buffers or memory: retrying at
// once would only spin.
bool OutOfResources(const asio::error_code& ec) {
  return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
         ec == asio::error::no_memory || ec == std::errc::too_many_files_open_in_system;
}

// The acceptor opened and bound at the endpoint; an IPv6 one listens on IPv6 alone unless
// `dualStack`.
void OpenAndBind(tcp::acceptor& acceptor, const tcp::endpoint& endpoint, bool dualStack) {
  acceptor.open(endpoint.protocol());
  if (endpoint.protocol() == tcp::v6()) acceptor.set_option(asio::ip::v6_only(!dualStack));
  acceptor.set_option(tcp::acceptor::reuse_address(true));
  acceptor.bind(endpoint);
}

}  // namespace

int TListenerAcceptor::Bind(const std::string& address, int port) {
  auto acceptor = std::make_unique<tcp::acceptor>(asio::make_strand(Io_));
  const auto portNumber = static_cast<unsigned short>(port);
  if (!address.empty()) {
    OpenAndBind(*acceptor, tcp::endpoint(asio::ip::make_address(address), portNumber), false);
  } else {
    // Every address: one IPv6 socket that takes IPv4 peers too, or IPv4 alone where the
    // system has no IPv6.
    try {
      OpenAndBind(*acceptor, tcp::endpoint(asio::ip::address_v6::any(), portNumber), true);
    } catch (const std::system_error& e) {
      const auto code = e.code();
      if (code != std::errc::address_family_not_supported &&
          code != std::errc::address_not_available && code != std::errc::protocol_not_supported &&
          code != std::errc::no_protocol_option)
        throw;
      asio::error_code ignored;
      acceptor->close(ignored);
      OpenAndBind(*acceptor, tcp::endpoint(asio::ip::address_v4::any(), portNumber), false);
    }
  }
  const int bound = acceptor->local_endpoint().port();
  Backoff_ = std::make_unique<asio::steady_timer>(acceptor->get_executor());
  Acceptor_ = std::move(acceptor);
  return bound;
}

void TListenerAcceptor::Listen(std::function<void(tcp::socket)> accepted) {
  // Listening starts here, not at the bind: the bound port already keeps a second instance
  // out, while a client that connects is refused until the program serves, so an open port
  // means a ready one. The system's largest backlog: a burst of connections then waits in the
  // queue for its accept, not a second for the client's SYN retransmit after a full queue
  // dropped it.
  Acceptor_->listen(asio::socket_base::max_listen_connections);
  asio::co_spawn(Acceptor_->get_executor(), AcceptLoop(std::move(accepted)), asio::detached);
}

asio::awaitable<void> TListenerAcceptor::AcceptLoop(std::function<void(tcp::socket)> accepted) {
  for (;;) {
    auto [ec, socket] = co_await Acceptor_->async_accept(
        asio::make_strand(Io_), asio::experimental::as_tuple(asio::use_awaitable));
    if (ec == asio::error::operation_aborted || !Acceptor_->is_open()) co_return;
    if (OutOfResources(ec)) {
      // The pending connection stays in the backlog; try again once the pause is over.
      ++Backoffs_;
      Backoff_->expires_after(std::chrono::milliseconds(kBackoffMs));
      co_await Backoff_->async_wait(asio::experimental::as_tuple(asio::use_awaitable));
      continue;
    }
    if (ec) continue;  // a connection that failed on its way in
    accepted(std::move(socket));
  }
}

void TListenerAcceptor::Close(std::function<void()> closed) {
  asio::post(Acceptor_->get_executor(), [this, closed = std::move(closed)] {
    asio::error_code ignored;
    Acceptor_->close(ignored);
    Backoff_->cancel();
    if (closed) closed();
  });
}

void TListenerAcceptor::Probe(std::function<void()> back) {
  asio::post(Acceptor_->get_executor(), [this, back = std::move(back)] {
    if (Acceptor_->is_open()) back();
  });
}
