/*
 * Bridges asio's coroutines and the device worker: the awaiting coroutine's completion handler
 * travels with the work and is posted back to its own executor.
 */
#include "host/WorkerHandOff.h"

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <exception>
#include <memory>

#include "protocol/DeviceWorker.h"

asio::awaitable<void> RunOnWorker(TDeviceWorker& worker, TConnectionTable& connections,
                                  std::function<void()> work) {
  return asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr)>(
      [&worker, &connections](auto handler, std::function<void()> work) {
        // The handler can only be moved, so a shared pointer makes the callback copyable.
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        // Counted before Post, because the worker might otherwise finish and call HandOffEnds
        // first.
        connections.HandOffBegins();
        worker.Post(std::move(work), [&connections, shared](std::exception_ptr error) mutable {
          {
            // This block destroys the executor before HandOffEnds runs.
            auto ex = asio::get_associated_executor(*shared);
            asio::post(ex, [shared = std::move(shared), error]() mutable { (*shared)(error); });
          }
          // The worker is done with the io_context (the executor above included) only now;
          // the listener may go after this.
          connections.HandOffEnds();
        });
      },
      asio::use_awaitable, std::move(work));
}
