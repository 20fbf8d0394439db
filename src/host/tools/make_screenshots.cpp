// Renders the main window and each dialog to PNG files for the documentation:
//   make_screenshots <output folder>
// It runs on a throwaway installation in a temporary folder (default settings, listener on a
// port the system picks) and draws offscreen unless a platform is chosen.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <iostream>
#include <memory>

#include "admin/ChangePasswordFormUnit.h"
#include "admin/CheckPasswordFormUnit.h"
#include "admin/MessageBoxUnit.h"
#include "host/AboutFormUnit.h"
#include "host/InterfaceGlobals.h"
#include "host/MainFormUnit.h"
#include "kinds/door/DoorlockTestFormUnit.h"
#include "kinds/door/OptionFormUnit.h"
#include "kinds/door/OptionUnit.h"
#include "kinds/hand/HandTestFormUnit.h"
#include "kinds/member/MemberTestFormUnit.h"
#include "protocol/DeviceWorker.h"
#include "settings/SysOptionUnit.h"

namespace {

// Shows the window, lets it lay itself out, and writes its picture; false on failure.
bool Save(QWidget& window, const QDir& folder, const QString& name) {
  window.show();
  QApplication::processEvents();
  const QString file = folder.filePath(name + ".png");
  if (!window.grab().save(file)) {
    std::cerr << "make_screenshots: Unable to write to " << file.toStdString() << "\n";
    return false;
  }
  std::cout << file.toStdString() << "\n";
  window.hide();
  return true;
}

// Types the text into the named password box of a dialog.
void Type(QWidget& dialog, const char* edit, const QString& text) {
  if (auto* box = dialog.findChild<QLineEdit*>(edit)) box->setText(text);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::cerr << "usage: make_screenshots <output folder>\n";
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  QTemporaryDir installation;
  if (!folder.exists() || !installation.isValid()) {
    std::cerr << "make_screenshots: no folder " << argv[1] << "\n";
    return 1;
  }

  const std::string settingsFile = QDir(installation.path()).filePath("Option.ini").toStdString();
  TSysOption settings(settingsFile);
  settings.Load();
  settings.DoorlockPortNo = 0;
  SysOption = &settings;
  TOption options(settingsFile);
  options.Load();
  Option = &options;
  TDeviceWorker worker;
  DeviceWorker = &worker;
  InterfaceKind = 1;
  // Boxes would stop the run; none is expected, and none is shown.
  TMessageBoxAnswers boxes;

  bool ok = true;
  {
    TMainForm main;
    main.resize(857, 442);
    ok = Save(main, folder, "MainWindow") && ok;

    TCheckPasswordForm prompt(&main);
    Type(prompt, "edtPswd", "mizdex");
    ok = Save(prompt, folder, "CheckPasswordForm") && ok;

    TChangePasswordForm change(&main);
    Type(change, "edtPswd", "secret");
    Type(change, "edtConfirmPswd", "secret");
    ok = Save(change, folder, "ChangePasswordForm") && ok;

    TOptionForm optionForm(options);
    ok = Save(optionForm, folder, "OptionForm") && ok;

    TDoorlockTestForm test([] { return EncodeDateTime({2024, 5, 1, 14, 30, 0}); });
    ok = Save(test, folder, "DoorlockTestForm") && ok;

    THandTestForm handTest([] { return EncodeDateTime({2024, 5, 1, 14, 30, 0}); });
    ok = Save(handTest, folder, "HandTestForm") && ok;

    TMemberTestForm memberTest;
    ok = Save(memberTest, folder, "MemberTestForm") && ok;

    TAboutForm about;
    ok = Save(about, folder, "AboutForm") && ok;
  }

  DeviceWorker = nullptr;
  Option = nullptr;
  SysOption = nullptr;
  return ok ? 0 : 1;
}
