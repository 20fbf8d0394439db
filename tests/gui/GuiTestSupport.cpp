/*
 * Builds a throw-away installation with a run a window test can start, replace and wait for, and
 * supplies tools that stall its worker or answer modal dialogs. Load must come before anything
 * that reaches through the run, such as InstallDriver, because Run_ is null until then. An empty
 * job run on the worker serves as a barrier, both after a load and in Settle. The gate blocks the
 * worker's queue, while the script watches the application's events and acts from the window's
 * event loop.
 */
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace guitest {

TInstallation::TInstallation() {
  std::filesystem::copy_file(std::filesystem::path(DOORLOCK_BIN_DIR) / "Install.ini",
                             Dir_.path() / "Install.ini");
}

TInstallation::~TInstallation() {
  // The run ends here, while the directory it works over still exists.
  Run_.reset();
}

void TInstallation::WriteOptionIni(const std::string& text) const {
  testsupport::WriteFile(SettingsFile(), text);
}

std::string TInstallation::OptionIniText() const {
  return testsupport::ReadFile(SettingsFile());
}

void TInstallation::WriteFile(const std::string& name, const std::string& text) const {
  testsupport::WriteFile(Dir_.path() / name, text);
}

std::string TInstallation::IniValue(const std::string& name, const std::string& section,
                                    const std::string& key) const {
  return testsupport::IniValue(testsupport::ReadFile(Dir_.path() / name), section, key)
      .value_or("");
}

void TInstallation::Load(const std::string& settingsFile, const TKindRow& row) {
  // The old run is gone before the new one is built, so two runs never share the directory.
  Run_.reset();
  TRunSetup setup(Dir_.dir());
  setup.SettingsFile = settingsFile;
  Run_ = std::make_unique<TRun>(row, setup);
  // The store is connected before the test goes on.
  Worker().Run([] {});
}

void TInstallation::InstallDriver() {
  const char* library = Run_->Row().Library;
  std::filesystem::copy_file(std::filesystem::path(DOORLOCK_BIN_DIR) / library,
                             Dir_.path() / library,
                             std::filesystem::copy_options::overwrite_existing);
  Run_->InstallDriver();
}

void TInstallation::Settle() {
  // The barrier comes first: an outcome posted after sendPostedEvents had run would stay
  // undelivered.
  if (Run_) Worker().Run([] {});
  QCoreApplication::sendPostedEvents();
}

struct TWorkerGate::TState {
  std::mutex Mutex;
  std::condition_variable Opened;
  bool Open = false;
};

TWorkerGate::TWorkerGate(TDeviceWorker& worker) : State_(std::make_shared<TState>()) {
  // The job holds its own reference to the state, so the mutex and condition outlive a gate
  // destroyed while the worker is still waking.
  worker.Post(
      [state = State_] {
        std::unique_lock lock(state->Mutex);
        // If Release came first, Open is already true and the wait ends at once.
        state->Opened.wait(lock, [&] { return state->Open; });
      },
      {});
}

TWorkerGate::~TWorkerGate() {
  // A test that leaves early on a failed ASSERT still frees the worker; a second Release changes
  // nothing.
  Release();
}

void TWorkerGate::Release() {
  {
    std::lock_guard lock(State_->Mutex);
    State_->Open = true;
  }
  State_->Opened.notify_all();
}

QStringList TabOrder(QWidget* first, int count) {
  QStringList names;
  for (QWidget* widget = first; widget != nullptr && names.size() < count;
       widget = widget->nextInFocusChain()) {
    if (widget->focusPolicy() & Qt::TabFocus) names << widget->objectName();
    // The focus chain is a ring, so the walk ends after one round even when fewer than `count`
    // widgets take Tab.
    if (widget->nextInFocusChain() == first) break;
  }
  return names;
}

TModalScript::TModalScript() {
  QCoreApplication::instance()->installEventFilter(this);
}

TModalScript::~TModalScript() {
  QCoreApplication::instance()->removeEventFilter(this);
  EXPECT_TRUE(Actions_.empty()) << Actions_.size() << " scripted dialog(s) never opened";
}

void TModalScript::Then(std::function<void(QDialog*)> action) {
  Actions_.push_back(std::move(action));
}

bool TModalScript::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show) return false;
  auto* dialog = qobject_cast<QDialog*>(watched);
  if (dialog == nullptr || !dialog->isModal()) return false;
  Opened_ << dialog->metaObject()->className();
  std::function<void(QDialog*)> action = [](QDialog* d) { d->reject(); };
  if (!Actions_.empty()) {
    action = std::move(Actions_.front());
    Actions_.pop_front();
  }
  // Show arrives before the dialog's own loop runs, so the action waits for a zero timer. With the
  // dialog as context, it is dropped if the dialog is destroyed first.
  QTimer::singleShot(0, dialog, [dialog, action] { action(dialog); });
  return false;
}

}  // namespace guitest
