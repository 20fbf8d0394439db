// Shared pieces of the window tests: a temporary installation that the process-wide settings,
// lock options, log and device worker point at, and a script that acts on modal dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QObject>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "kinds/door/OptionUnit.h"
#include "log/LogFileUnit.h"
#include "protocol/DeviceWorker.h"
#include "settings/SysOptionUnit.h"

namespace guitest {

// An installation in a fresh directory, with the shipped Install.ini (default password
// "mizdex"). Load() reads Option.ini into the process-wide settings and lock options; the log
// and the device worker are the process's for the installation's lifetime.
class TInstallation {
 public:
  TInstallation();
  ~TInstallation();
  TInstallation(const TInstallation&) = delete;
  TInstallation& operator=(const TInstallation&) = delete;

  const testsupport::TempDir& Dir() const { return Dir_; }
  std::string SettingsFile() const { return Dir_.dir() + "Option.ini"; }
  // Writes Option.ini as given.
  void WriteOptionIni(const std::string& text) const;
  std::string OptionIniText() const;
  // Writes a file of the installation (a simulator's state file, say) as given.
  void WriteFile(const std::string& name, const std::string& text) const;
  // A value of an INI file of the installation; empty when absent.
  std::string IniValue(const std::string& name, const std::string& section,
                       const std::string& key) const;
  // Creates and loads the settings and lock options from `settingsFile` (Option.ini of the
  // installation when empty) and makes them the process's.
  void Load(const std::string& settingsFile = "");

  TSysOption& Settings() { return *Settings_; }
  TOption& Options() { return *Options_; }
  TDeviceWorker& Worker() { return Worker_; }

  // Waits until the worker has done everything queued so far, then delivers the outcomes that
  // it handed back to the window thread.
  void Settle();

 private:
  testsupport::TempDir Dir_;
  std::unique_ptr<TSysOption> Settings_;
  std::unique_ptr<TOption> Options_;
  std::unique_ptr<TLogFile> Log_;
  TDeviceWorker Worker_;
};

// Holds the device worker busy until Release() (or destruction), so that a window's work
// waits behind it as behind a slow request.
class TWorkerGate {
 public:
  explicit TWorkerGate(TDeviceWorker& worker);
  ~TWorkerGate();
  void Release();

 private:
  struct TState;
  std::shared_ptr<TState> State_;
};

// Acts on modal dialogs as they open: each one takes the next queued action, which runs once
// the dialog's own event loop is running. A dialog with no action left is rejected at once,
// so a test never hangs on a window it did not expect.
class TModalScript : public QObject {
 public:
  TModalScript();
  ~TModalScript() override;

  // Queues the action for the next modal dialog.
  void Then(std::function<void(QDialog*)> action);
  // Class names of the modal dialogs opened so far, in order.
  const QStringList& Opened() const { return Opened_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::deque<std::function<void(QDialog*)>> Actions_;
  QStringList Opened_;
};

// The object names of `count` widgets that Tab visits, starting at `first`.
QStringList TabOrder(QWidget* first, int count);

// The child of a window by object name and type; fails the test when absent.
template <typename T>
T* Child(QObject* window, const char* name) {
  T* child = window->findChild<T*>(name);
  if (child == nullptr) ADD_FAILURE() << "no " << name;
  return child;
}

}  // namespace guitest
