/*
 * Builds the main window around a run and a listener and turns menu and tool bar actions into
 * commands. The constructor wires the listener's output to the window and starts it last; the
 * destructor stops it. Commands other than Exit run through Guarded, which puts their exceptions
 * in an error box, while Exit goes through close() and so the password check in closeEvent. The
 * options and test commands choose a device first, then ask KindWindows afresh, because its
 * functions depend on whether the device has a driver at that moment.
 */
#include "windows/MainFormUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QInputDialog>
#include <QScreen>
#include <QToolBar>
#include <iostream>

#include "admin/ChangePasswordFormUnit.h"
#include "admin/CheckPasswordFormUnit.h"
#include "admin/MessageBoxUnit.h"
#include "frontends/xml/XmlListener.h"
#include "run/Run.h"
#include "serving/ListenerControl.h"
#include "ui_MainFormUnit.h"
#include "windows/AboutFormUnit.h"
#include "windows/KindWindowsUnit.h"
#include "windows/WindowPicturesUnit.h"

// Owns a listener only when none is passed in; Listener_ points at whichever is used. OwnListener_
// must stay declared before Listener_, since members are initialized in declaration order and
// Listener_ reads it.
TMainForm::TMainForm(TRun& run, QWidget* parent, TListenerControl* listener)
    : QMainWindow(parent),
      Ui_(std::make_unique<Ui::TMainForm>()),
      Run_(run),
      OwnListener_(listener == nullptr ? std::make_unique<TListenerControl>(run, nullptr, nullptr)
                                       : nullptr),
      Listener_(listener == nullptr ? OwnListener_.get() : listener) {
  // The sinks capture this window, so the listener must not report through them once the window is
  // gone.
  Listener_->SetSinks([this](const std::string& line) { AppendInfo(line); },
                      [this](const std::string& text) { ShowErrorBox(this, text); });
  LoadWindowPictures();
  Ui_->setupUi(this);
  // Read after setupUi, so that the icon the form gives this window becomes the default for the
  // application's other windows.
  QApplication::setWindowIcon(windowIcon());
  NameMenuItemsAndButtons();
  connect(Ui_->ExitAction, &QAction::triggered, this, &TMainForm::ExitActionExecute);
  connect(Ui_->OptionAction, &QAction::triggered, this, &TMainForm::OptionActionExecute);
  connect(Ui_->ChangePasswordAction, &QAction::triggered, this,
          &TMainForm::ChangePasswordActionExecute);
  connect(Ui_->AboutAction, &QAction::triggered, this, &TMainForm::AboutActionExecute);
  connect(Ui_->TestAction, &QAction::triggered, this, &TMainForm::TestActionExecute);
  // Each device's driver opens the windows of its kind.
  for (const TRun::TRunDevice& device : run.Devices()) GiveKindWindows(run.Row(), *device.Device);

  // The date and time formats are the program's own constants (see text/DateTime.h), so
  // nothing in the system's regional settings can change them while requests run.
  QApplication::setApplicationName(QString::fromUtf8(run.Row().Title));
  setWindowTitle(QString::fromUtf8(run.Row().Title));
  // Comes last: lines the listener reports go to InfoMemo, which exists only after setupUi.
  StartServer();
}

TMainForm::~TMainForm() {
  // Runs while the members are still alive, so lines reported during the stop can still reach
  // InfoMemo.
  StopServer();
}

QPlainTextEdit* TMainForm::InfoMemo() const {
  return Ui_->InfoMemo;
}

void TMainForm::AppendInfo(const std::string& line) {
  Ui_->InfoMemo->appendPlainText(QString::fromStdString(line));
  std::cout << line << std::endl;
}

void TMainForm::StartServer() {
  Listener_->Start();
}

void TMainForm::StopServer() {
  Listener_->Stop();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!CheckAdminPassword(Run_.Settings(), this)) {
    event->ignore();
    return;
  }
  event->accept();
}

void TMainForm::NameMenuItemsAndButtons() {
  // A menu entry stands for its action: the same text and picture, and choosing it runs the
  // action.
  auto addItem = [this](QMenu* menu, QAction* action, const char* name) {
    // Text and picture are copied once, here; a later change to the action does not reach its menu
    // entry.
    QAction* item = menu->addAction(action->icon(), action->text());
    item->setObjectName(name);
    connect(item, &QAction::triggered, action, &QAction::trigger);
  };
  addItem(Ui_->FileMenu, Ui_->ExitAction, "ExitMenuItem");
  addItem(Ui_->ToolMenu, Ui_->OptionAction, "OptionMenuItem");
  addItem(Ui_->ToolMenu, Ui_->TestAction, "T1");
  Ui_->ToolMenu->addSeparator()->setObjectName("N1");
  addItem(Ui_->ToolMenu, Ui_->ChangePasswordAction, "ChangePasswordMenuItem");
  addItem(Ui_->HelpMenu, Ui_->AboutAction, "AboutMenuItem");

  const struct {
    QAction* action;
    const char* name;
  } buttons[] = {{Ui_->OptionAction, "OptionButton"},
                 {Ui_->ChangePasswordAction, "ChangePasswordButton"},
                 {Ui_->AboutAction, "HelpButton"},
                 {Ui_->ExitAction, "ExitButton"}};
  // widgetForAction gives null for an action that is not on the tool bar, and such an entry is
  // skipped.
  for (const auto& button : buttons)
    if (QWidget* widget = Ui_->ToolBar->widgetForAction(button.action))
      widget->setObjectName(button.name);
}

void TMainForm::Guarded(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    ShowErrorBox(this, e.what());
  }
}

void TMainForm::ExitActionExecute() {
  close();
}

void TMainForm::OptionActionExecute() {
  Guarded([this] {
    // The password comes before the choice of device, so a refused user never sees the device
    // list.
    if (!CheckAdminPassword(Run_.Settings(), this)) return;
    TDevice* device = ChosenDevice();
    if (device == nullptr) return;
    if (const TKindWindows windows = KindWindows(Run_.Row(), *device); windows.ShowOptions)
      windows.ShowOptions();
  });
}

void TMainForm::ChangePasswordActionExecute() {
  Guarded([this] {
    if (CheckAdminPassword(Run_.Settings(), this)) ChangeAdminPassword(Run_.Settings(), this);
  });
}

void TMainForm::AboutActionExecute() {
  Guarded([this] { ShowAbout(Run_.Row()); });
}

void TMainForm::TestActionExecute() {
  Guarded([this] {
    TDevice* device = ChosenDevice();
    if (device == nullptr) return;
    if (const TKindWindows windows = KindWindows(Run_.Row(), *device); windows.ShowTest)
      windows.ShowTest();
  });
}

TDevice* TMainForm::ChosenDevice() {
  const auto& devices = Run_.Devices();
  // A single device is taken without asking, so ChooseDevice is not called then.
  if (devices.size() == 1) return devices.front().Device.get();
  QStringList items;
  for (const TRun::TRunDevice& device : devices)
    items << QString::fromStdString(DeviceLine(Run_.Row(), device.Place, Run_.Port(device)));
  const int chosen = ChooseDevice ? ChooseDevice(items) : AskForDevice(items);
  // Covers a cancelled choice as well as an index out of range: with two devices 0 and 1 are
  // taken, while -1 and 2 give null. With no devices every answer gives null.
  if (chosen < 0 || chosen >= static_cast<int>(devices.size())) return nullptr;
  return devices[static_cast<std::size_t>(chosen)].Device.get();
}

int TMainForm::AskForDevice(const QStringList& items) {
  bool ok = false;
  // The list is not editable, so an accepted text is one of the items and indexOf finds it.
  const QString item = QInputDialog::getItem(
      this, windowTitle(),
      QString::fromUtf8("哪一台") + QString::fromUtf8(Run_.Row().DeviceWhat) + ":", items, 0, false,
      &ok);
  return ok ? static_cast<int>(items.indexOf(item)) : -1;
}

void RunMainWindow(QApplication& application, TRun& run, TListenerControl* listener) {
  auto form = std::make_unique<TMainForm>(run, nullptr, listener);
  // Centers by subtracting the window's own center: a free area of 1920 by 1040 at the origin has
  // its center at (959, 519), an 800 by 600 window at (399, 299), so the window goes to (560,
  // 220).
  if (const QScreen* screen = QApplication::primaryScreen())
    form->move(screen->availableGeometry().center() - form->rect().center());
  form->show();
  try {
    application.exec();
  } catch (...) {
    // Destroys the window, and so stops the listener, before the exception travels on. If nobody
    // catches it, the stack may not be unwound at all, and the destructor would then not run.
    form.reset();
    throw;
  }
}
