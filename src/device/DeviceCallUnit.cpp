/*
 * Carries a task's outcome back through the application object's event queue; without a worker,
 * task and `apply` both run in the caller before the call returns.
 */
#include "device/DeviceCallUnit.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <memory>

#include "protocol/DeviceWorker.h"

namespace {

// The window and what to do with the outcome; the window is looked at on its own thread only.
struct TOutcomeTarget {
  QPointer<QObject> Window;
  std::function<void(std::exception_ptr)> Apply;
};

}  // namespace

void PostDeviceCall(TDeviceWorker* worker, QObject* window, std::function<void()> task,
                    std::function<void(std::exception_ptr)> apply) {
  auto target = std::make_shared<TOutcomeTarget>(TOutcomeTarget{window, std::move(apply)});
  if (worker == nullptr) {
    std::exception_ptr error;
    try {
      task();
    } catch (...) {
      error = std::current_exception();
    }
    target->Apply(error);
    return;
  }
  worker->Post(std::move(task), [target](std::exception_ptr error) {
    // Queued to the application object because the window may be gone by now; only the queued
    // call, back on the window's thread, looks at it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, error] {
          if (target->Window) target->Apply(error);
        },
        Qt::QueuedConnection);
  });
}

// `error` must not be null: rethrowing a null pointer is undefined, so callers test it first.
std::string ErrorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}
