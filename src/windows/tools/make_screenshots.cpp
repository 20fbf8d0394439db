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
#include "kinds/door/DoorlockKind.h"
#include "kinds/door/DoorlockTestFormUnit.h"
#include "kinds/door/OptionFormUnit.h"
#include "kinds/hand/HandKind.h"
#include "kinds/hand/HandTestFormUnit.h"
#include "kinds/member/MemberKind.h"
#include "kinds/member/MemberTestFormUnit.h"
#include "run/Run.h"
#include "settings/AppPaths.h"
#include "windows/AboutFormUnit.h"
#include "windows/MainFormUnit.h"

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

  // The door-lock run of the installation, without a driver; the hand-tag and member-card
  // windows over devices of their own kinds.
  const std::string directory = JoinPath(installation.path().toStdString(), "");
  TRun run(DoorlockKindRow(), TRunSetup(directory));
  run.Settings().SetPort(run.Row().Port, 0);
  TDeviceNeeds needs;
  needs.Directory = directory;
  needs.Settings = &run.Settings();
  const auto hand = HandKindRow().CreateDevice(needs);
  const auto member = MemberKindRow().CreateDevice(needs);
  // Boxes would stop the run; none is expected, and none is shown.
  TMessageBoxAnswers boxes;

  bool ok = true;
  {
    TMainForm main(run);
    main.resize(857, 442);
    ok = Save(main, folder, "MainWindow") && ok;

    TCheckPasswordForm prompt(run.Settings(), &main);
    Type(prompt, "edtPswd", "mizdex");
    ok = Save(prompt, folder, "CheckPasswordForm") && ok;

    TChangePasswordForm change(run.Settings(), &main);
    Type(change, "edtPswd", "secret");
    Type(change, "edtConfirmPswd", "secret");
    ok = Save(change, folder, "ChangePasswordForm") && ok;

    TDoorlockDevice& door = DoorlockDevice(run.Device());
    TOptionForm optionForm(door.Options(), &door.Worker());
    ok = Save(optionForm, folder, "OptionForm") && ok;

    const TClock at = [] { return EncodeDateTime({2024, 5, 1, 14, 30, 0}); };
    TDoorlockTestForm test(door, at);
    ok = Save(test, folder, "DoorlockTestForm") && ok;

    THandTestForm handTest(HandDevice(*hand), at);
    ok = Save(handTest, folder, "HandTestForm") && ok;

    TMemberTestForm memberTest(MemberDevice(*member));
    ok = Save(memberTest, folder, "MemberTestForm") && ok;

    TAboutForm about(run.Row());
    ok = Save(about, folder, "AboutForm") && ok;
  }

  return ok ? 0 : 1;
}
