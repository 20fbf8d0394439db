// How a window has work done on the device worker without waiting for it: the work is queued
// behind whatever the worker has to do, and its outcome comes back on the window thread.
#pragma once

#include <exception>
#include <functional>
#include <string>

class QObject;
class TDeviceWorker;

// Queues `task` on the device's worker (or runs it at once when there is none); then
// calls `apply` on the window thread with the task's error, if any, unless `window` has been
// destroyed by then. `task` must not refer to the window.
void PostDeviceCall(TDeviceWorker* worker, QObject* window, std::function<void()> task,
                    std::function<void(std::exception_ptr)> apply);

// The text of an error that a device call raised.
std::string ErrorText(std::exception_ptr error);
