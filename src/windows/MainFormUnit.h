// The main window: starts and stops the listener and carries the administrative commands.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "serving/ListenerControl.h"

class QApplication;
class QPlainTextEdit;
class TDevice;
class TRun;

namespace Ui {
class TMainForm;
}

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  // The window of the run: the title by its kind, the kind's windows given to its device,
  // and the listener started: `listener` (its lines shown in the window from then on), or
  // the window's own when null.
  explicit TMainForm(TRun& run, QWidget* parent = nullptr, TListenerControl* listener = nullptr);
  // Stops the listener.
  ~TMainForm() override;

  QPlainTextEdit* InfoMemo() const;
  // The listener, for those who need its port or state.
  TXmlListener* TCPServer() const { return Listener_->Server(); }

  // Appends a line to the information box (and to standard output).
  void AppendInfo(const std::string& line);

  void StartServer();
  void StopServer();

  // With several devices (encoders), which one the options and test windows are for: the
  // index among the items (one line per device), or -1 when none was chosen. Empty: a list
  // dialog asks; tests answer here.
  std::function<int(const QStringList& items)> ChooseDevice;

 protected:
  // Every close request asks for the administrator password; refused, the window stays
  // open.
  void closeEvent(QCloseEvent* event) override;

 private:
  // Asks the window to close (the close request asks for the password).
  void ExitActionExecute();
  // After the password, the kind's driver options window.
  void OptionActionExecute();
  // After the password, the dialog that sets a new one.
  void ChangePasswordActionExecute();
  // The About box; no password.
  void AboutActionExecute();
  // The kind's test window; no password.
  void TestActionExecute();
  // Runs a command; its error is shown in an error box and the window stays open.
  void Guarded(const std::function<void()>& command);
  // Menu entries and tool buttons under the names operators' scripts know them by.
  void NameMenuItemsAndButtons();
  // The device the options or test window is for: the only one, or the one chosen; null when
  // none was.
  TDevice* ChosenDevice();
  // The list dialog that asks which device.
  int AskForDevice(const QStringList& items);

  std::unique_ptr<Ui::TMainForm> Ui_;
  TRun& Run_;
  std::unique_ptr<TListenerControl> OwnListener_;
  TListenerControl* Listener_;
};

// Runs the main window of the run (its driver already installed) until it closes, over the
// listener given (its ports bound) or one of its own.
void RunMainWindow(QApplication& application, TRun& run, TListenerControl* listener = nullptr);
