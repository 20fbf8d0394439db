/*
 * Sends each message box to one of three outlets, tried in this order: the living
 * TMessageBoxAnswers, the console when there is no display, and a real QMessageBox. The first two
 * answer at once, without waiting for a user. The Answers pointer ties the test instance to
 * ShowMessageBox: the constructor sets it and the destructor clears it, so one instance at a time
 * is expected.
 */
#include "admin/MessageBoxUnit.h"

#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <utility>

namespace {

// The answering instance of the tests, if one lives.
TMessageBoxAnswers* Answers = nullptr;

// The first button of a set, in the order QMessageBox numbers them.
QMessageBox::StandardButton FirstButton(QMessageBox::StandardButtons buttons) {
  // Each button is a single bit, so shifting left visits them in ascending order: of Yes (0x4000)
  // and No (0x10000), Yes is returned.
  for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1)
    if (buttons.testFlag(static_cast<QMessageBox::StandardButton>(bit)))
      return static_cast<QMessageBox::StandardButton>(bit);
  // Reached when the set is empty.
  return QMessageBox::Ok;
}

}  // namespace

bool IsHeadless() {
#ifdef _WIN32
  // A Windows session always has its desktop.
  return false;
#else
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  return (x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0');
#endif
}

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon icon,
                                           const QString& caption, const QString& text,
                                           QMessageBox::StandardButtons buttons) {
  if (Answers != nullptr) {
    // Recorded before the queue is looked at, so a box answered by default is listed by Take as
    // well.
    Answers->Shown_.push_back({icon, caption, text});
    if (Answers->Answers_.empty()) return FirstButton(buttons);
    const QMessageBox::StandardButton answer = Answers->Answers_.front();
    Answers->Answers_.pop_front();
    return answer;
  }
  if (IsHeadless()) {
    const bool trouble = icon == QMessageBox::Critical || icon == QMessageBox::Warning;
    (trouble ? std::cerr : std::cout) << text.toStdString() << std::endl;
    return FirstButton(buttons);
  }
  QMessageBox box(icon, caption, text, buttons, parent);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void ShowErrorBox(QWidget* parent, const std::string& text) {
  ShowMessageBox(parent, QMessageBox::Critical, QApplication::applicationName(),
                 QString::fromStdString(text));
}

TMessageBoxAnswers::TMessageBoxAnswers() {
  Answers = this;
}

TMessageBoxAnswers::~TMessageBoxAnswers() {
  Answers = nullptr;
}

void TMessageBoxAnswers::Queue(QMessageBox::StandardButton answer) {
  Answers_.push_back(answer);
}

std::vector<TMessageBoxAnswers::TShownBox> TMessageBoxAnswers::Take() {
  return std::exchange(Shown_, {});
}
