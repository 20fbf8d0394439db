// Shared pieces of the window tests: a temporary installation with a run of one kind built the
// program's way over it, and a script that acts on modal dialogs.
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
#include "kinds/door/DoorlockKind.h"
#include "kinds/door/OptionUnit.h"
#include "log/LogFileUnit.h"
#include "protocol/DeviceWorker.h"
#include "run/Run.h"
#include "settings/SysOptionUnit.h"

namespace guitest {

// An installation in a fresh directory, with the shipped Install.ini (default password
// "mizdex"), its log the run's. Load() starts a run of a kind over it as the program does
// (settings and lock options read from Option.ini, the record store connected, the kind's
// device and its worker), without a driver until InstallDriver().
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
  // Starts the run of `row`'s kind over the installation, its settings from `settingsFile`
  // (Option.ini of the installation when empty), in place of the one before.
  void Load(const std::string& settingsFile = "", const TKindRow& row = DoorlockKindRow());
  // Starts the run of `row`'s kind over Option.ini of the installation.
  void Load(const TKindRow& row) { Load("", row); }
  // Copies the kind's driver library (a simulator) into the installation and installs the
  // run's driver over it, as the program does at start-up.
  void InstallDriver();

  TRun& Run() { return *Run_; }
  TDevice& Device() { return Run_->Device(); }
  TSysOption& Settings() { return Run_->Settings(); }
  // The door-lock device's lock options.
  TOption& Options() { return DoorlockDevice(Run_->Device()).Options(); }
  TDeviceWorker& Worker() { return Run_->Device().Worker(); }

  // Waits until the worker has done everything queued so far, then delivers the outcomes that
  // it handed back to the window thread.
  void Settle();

 private:
  testsupport::TempDir Dir_;
  std::unique_ptr<TRun> Run_;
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
