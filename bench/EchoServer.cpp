// The floor for the server's own cost: a bare asio server that answers every request up to a
// 0 byte with that request and its 0 byte, on the same loopback, one coroutine per connection.
//
//   bench_echo THREADS      listens on a free loopback port and prints it on one line
#include <asio.hpp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using asio::ip::tcp;

namespace {

asio::awaitable<void> Session(tcp::socket socket) {
  std::string buffer;
  try {
    for (;;) {
      const size_t n = co_await asio::async_read_until(socket, asio::dynamic_buffer(buffer, 16385),
                                                       '\0', asio::use_awaitable);
      co_await asio::async_write(socket, asio::buffer(buffer.data(), n), asio::use_awaitable);
      buffer.erase(0, n);
    }
  } catch (...) {
    // The client closed the connection.
  }
}

asio::awaitable<void> Accept(tcp::acceptor& acceptor) {
  for (;;) {
    tcp::socket socket = co_await acceptor.async_accept(asio::use_awaitable);
    auto executor = socket.get_executor();
    asio::co_spawn(executor, Session(std::move(socket)), asio::detached);
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : 1;
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  std::printf("%d\n", acceptor.local_endpoint().port());
  std::fflush(stdout);
  asio::co_spawn(io, Accept(acceptor), asio::detached);
  std::vector<std::thread> pool;
  for (int i = 1; i < threads; ++i) pool.emplace_back([&io] { io.run(); });
  io.run();
}
