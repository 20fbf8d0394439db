// Whether a client has given up on its request: it waits for its answer with the connection
// open, so a connection it has closed or reset means nobody reads the answer.
#pragma once

#include <asio/ip/tcp.hpp>

// Whether the client has closed or reset its connection, without taking any of its bytes. The
// end of its stream counts as gone, also when it comes behind the bytes of a next request sent
// ahead (where the system can tell; elsewhere such bytes hide the end behind them).
bool ClientGone(asio::ip::tcp::socket& socket);
