// The main window: starts and stops the listener and carries the administrative commands.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QApplication;
class QPlainTextEdit;
class TTCPServer;

namespace Ui {
class TMainForm;
}

// True when there is no display to show windows on (the program then runs offscreen).
bool IsHeadless();
// An error message box; without a display its text goes to standard error instead.
void ShowErrorBox(QWidget* parent, const std::string& text);

// Hooks of the administrative commands that later windows fill in; empty ones do nothing
// (the password check then allows).
struct TMainFormCommands {
  std::function<bool()> CheckAdminPassword;
  std::function<void()> ChangeAdminPassword;
  std::function<void()> ShowAbout;
  std::function<void()> ShowTest;
};
extern TMainFormCommands MainFormCommands;

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  // FormCreate: sets the title by kind and starts the listener.
  explicit TMainForm(QWidget* parent = nullptr);
  // FormDestroy: stops the listener.
  ~TMainForm() override;

  QPlainTextEdit* InfoMemo() const;
  // The listener, for those who need its port or state.
  TTCPServer* TCPServer() const { return TCPServer_.get(); }

  // Appends a line to the information box (and to standard output).
  void AppendInfo(const std::string& line);

  void StartServer();
  void StopServer();

 protected:
  // FormCloseQuery: every close request asks for the administrator password.
  void closeEvent(QCloseEvent* event) override;

 private:
  void ExitActionExecute();
  void OptionActionExecute();
  void ChangePasswordActionExecute();
  void AboutActionExecute();
  void TestActionExecute();
  // Runs a command; its error is shown in an error box and the window stays open.
  void Guarded(const std::function<void()>& command);

  std::unique_ptr<Ui::TMainForm> Ui_;
  std::unique_ptr<TTCPServer> TCPServer_;
};

// Sets the interface kind of the run (its driver already installed) and runs the main window
// until it closes.
void RunMainWindow(QApplication& application, int32_t kind);
