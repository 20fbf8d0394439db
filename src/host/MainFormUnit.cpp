/*
 * Runs the main window, which owns the listener: the constructor starts it and the destructor
 * stops it. Menu actions call the functions in MainFormCommands, where an empty one is skipped,
 * and show their errors in a box. InterfaceKind and DoorlockDriver are shared globals that have to
 * be set before the window is built.
 */
#include "host/MainFormUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <cstdlib>
#include <iostream>

#include "driver/BaseDoorlockUnit.h"
#include "host/InterfaceGlobals.h"
#include "host/RequestDispatch.h"
#include "host/ServiceNotify.h"
#include "host/TcpServer.h"
#include "protocol/DeviceWorker.h"
#include "ui_MainFormUnit.h"

TMainFormCommands MainFormCommands;

// A variable set to an empty string counts as unset: DISPLAY="" without WAYLAND_DISPLAY is
// headless, DISPLAY=":0" is not.
bool IsHeadless() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0');
}

// Without a display nobody could close a modal box and the program would hang on it, so the text
// goes to standard error.
void ShowErrorBox(QWidget* parent, const std::string& text) {
  if (IsHeadless()) {
    std::cerr << text << std::endl;
    return;
  }
  QMessageBox::critical(parent, QApplication::applicationName(), QString::fromStdString(text));
}

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent), Ui_(std::make_unique<Ui::TMainForm>()) {
  Ui_->setupUi(this);
  connect(Ui_->ExitAction, &QAction::triggered, this, &TMainForm::ExitActionExecute);
  connect(Ui_->OptionAction, &QAction::triggered, this, &TMainForm::OptionActionExecute);
  connect(Ui_->ChangePasswordAction, &QAction::triggered, this,
          &TMainForm::ChangePasswordActionExecute);
  connect(Ui_->AboutAction, &QAction::triggered, this, &TMainForm::AboutActionExecute);
  connect(Ui_->TestAction, &QAction::triggered, this, &TMainForm::TestActionExecute);

  // The date and time formats are the program's own constants (see text/DateTime.h), so
  // nothing in the system's regional settings can change them while requests run.
  if (const TKindInfo* kind = KindInfo(InterfaceKind)) {
    QApplication::setApplicationName(QString::fromUtf8(kind->Title));
    setWindowTitle(QString::fromUtf8(kind->Title));
  }
  // Comes last, because starting writes to InfoMemo, which setupUi creates, and may show an error
  // box over this window.
  StartServer();
}

TMainForm::~TMainForm() {
  // Stops the listener while Ui_ still exists, since the stop line goes to InfoMemo.
  StopServer();
}

QPlainTextEdit* TMainForm::InfoMemo() const {
  return Ui_->InfoMemo;
}

void TMainForm::AppendInfo(const std::string& line) {
  Ui_->InfoMemo->appendPlainText(QString::fromStdString(line));
  // Repeated on standard output, so the lines can be followed without the window.
  std::cout << line << std::endl;
}

void TMainForm::StartServer() {
  TCPServer_ = std::make_unique<TTCPServer>(DispatchForKind(InterfaceKind), *DeviceWorker);
  const int port = KindPort(InterfaceKind);
  const TKindInfo* kind = KindInfo(InterfaceKind);
  if (kind) AppendInfo(kind->StartLine);
  try {
    TCPServer_->Activate(port);
    // Sent only after Activate returned, so the service manager isn't told of readiness while the
    // port is still closed.
    NotifyServiceReady(kind ? kind->StartLine : "");
  } catch (const std::exception& e) {
    // A failed start leaves the window open and TCPServer_ set; StopServer later handles it like a
    // running one.
    NotifyServiceStatus(e.what());
    ShowErrorBox(this, e.what());
  }
}

void TMainForm::StopServer() {
  // Makes a second call harmless: the first one resets the pointer.
  if (!TCPServer_) return;
  NotifyServiceStopping();
  if (TCPServer_->Deactivate(5000))
    AppendInfo(kStopLine);
  else
    ShowErrorBox(this, "Terminate Thread Timeout");
  // A pipeline still busy after the wait is waited for here: its work refers to it.
  TCPServer_.reset();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // With no check installed the window closes freely; a check that returns false keeps it open and
  // the listener running.
  if (MainFormCommands.CheckAdminPassword && !MainFormCommands.CheckAdminPassword()) {
    event->ignore();
    return;
  }
  event->accept();
}

// Qt doesn't support exceptions that leave a slot, so an error of a command ends here as a
// message.
void TMainForm::Guarded(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    ShowErrorBox(this, e.what());
  }
}

void TMainForm::ExitActionExecute() {
  // Goes through closeEvent, so the password is asked there and not here as well.
  close();
}

void TMainForm::OptionActionExecute() {
  Guarded([] {
    if (MainFormCommands.CheckAdminPassword && !MainFormCommands.CheckAdminPassword()) return;
    // The options window opens only for kind 1 with a driver present; otherwise the command does
    // nothing, even after a correct password.
    if (InterfaceKind == 1 && DoorlockDriver != nullptr) DoorlockDriver->ShowOptions();
  });
}

void TMainForm::ChangePasswordActionExecute() {
  Guarded([] {
    if (MainFormCommands.CheckAdminPassword && !MainFormCommands.CheckAdminPassword()) return;
    if (MainFormCommands.ChangeAdminPassword) MainFormCommands.ChangeAdminPassword();
  });
}

void TMainForm::AboutActionExecute() {
  Guarded([] {
    if (MainFormCommands.ShowAbout) MainFormCommands.ShowAbout();
  });
}

void TMainForm::TestActionExecute() {
  Guarded([] {
    // Unlike the options, the test window asks for no password.
    if (InterfaceKind == 1 && DoorlockDriver != nullptr && MainFormCommands.ShowTest)
      MainFormCommands.ShowTest();
  });
}

void RunMainWindow(QApplication& application, TBaseDoorlock* driver) {
  // Set before the form is built, because its constructor reads the kind for the title, port and
  // start line.
  InterfaceKind = 1;
  // A null driver leaves the present DoorlockDriver in place.
  if (driver != nullptr) DoorlockDriver = driver;
  auto form = std::make_unique<TMainForm>();
  form->show();
  try {
    application.exec();
  } catch (...) {
    // Destroys the form, and so stops the listener, before the error travels on: if nothing
    // further out catches it, the stack may not be unwound at all.
    form.reset();
    throw;
  }
}
