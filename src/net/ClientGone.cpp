#include "net/ClientGone.h"

#ifndef _WIN32
#include <poll.h>
#endif

bool ClientGone(asio::ip::tcp::socket& socket) {
#ifdef POLLRDHUP
  pollfd peer{socket.native_handle(), POLLRDHUP, 0};
  return ::poll(&peer, 1, 0) == 1 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
#else
  // Here only what comes next shows: bytes of a next request hide an end behind them.
  char next;
  asio::error_code ec;
  socket.receive(asio::buffer(&next, 1), asio::ip::tcp::socket::message_peek, ec);
  return ec == asio::error::eof || ec == asio::error::connection_reset ||
         ec == asio::error::connection_aborted;
#endif
}
