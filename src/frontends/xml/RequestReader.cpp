/*
 * Reads from a socket until the buffer holds a request ending in a 0 byte, alternating between a
 * search of what is buffered and an asynchronous read that appends more. The search comes first,
 * so a request already buffered whole returns without touching the socket.
 */
#include "frontends/xml/RequestReader.h"

#include <asio/buffer.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "log/LogFileUnit.h"
#include "net/ConnectionDeadline.h"
#include "text/StringUtils.h"

asio::awaitable<std::size_t> ReadRequest(std::shared_ptr<TConnectionLink> link, std::string& buffer,
                                         std::chrono::milliseconds limit,
                                         const std::function<void()>& started,
                                         const TLogFile* log) {
  TConnectionDeadline deadline(link->Socket.get_executor());
  std::size_t searched = 0;
  for (;;) {
    if (const std::size_t zero = buffer.find('\0', searched); zero != std::string::npos)
      co_return zero + 1;
    if (buffer.size() > kMaxRequestBytes) throw std::length_error("request too long");
    // Bytes already found free of 0 are not scanned again.
    searched = buffer.size();
    if (!deadline.Started() && !buffer.empty() && limit.count() > 0)
      deadline.Start(limit, [link, limit, log] {
        LogLine(log, "请求在" + SecondsText(limit) +
                         "秒内没有收完，连接已关闭，不作答复: " + link->Peer);
        link->Close();
      });
    const std::size_t held = buffer.size();
    // The cap allows one byte past the limit: with 16384 held, room is 1, enough for the closing 0
    // byte.
    const std::size_t room =
        std::min(std::max<std::size_t>(512, buffer.capacity() - held), kMaxRequestBytes + 1 - held);
    buffer.resize(held + room);
    auto [ec, n] =
        co_await link->Socket.async_read_some(asio::buffer(buffer.data() + held, room),
                                              asio::experimental::as_tuple(asio::use_awaitable));
    buffer.resize(held + n);
    // Checked before `ec`, since closing the link makes the pending read fail with an error of its
    // own.
    if (deadline.Passed()) throw std::system_error(asio::error::timed_out);
    if (ec) throw std::system_error(ec);
    if (held == 0) started();
  }
}
