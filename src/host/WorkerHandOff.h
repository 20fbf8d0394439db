// The hand-over of one request's work from its connection's coroutine to the device worker
// and back: the worker runs the work, and the coroutine resumes on the connection's strand.
#pragma once

#include <asio/awaitable.hpp>

#include <functional>

#include "host/ConnectionTable.h"

class TDeviceWorker;

// Runs `work` on the device worker; the awaiting coroutine resumes on its own executor, with
// the work's exception raised again there. `connections` counts the hand-off until the worker
// is done with the listener's io_context.
asio::awaitable<void> RunOnWorker(TDeviceWorker& worker, TConnectionTable& connections,
                                  std::function<void()> work);
