// Every message box of the windows goes through here, so that a test can answer boxes in
// advance and see what they said, and a run without a display prints them instead.
#pragma once

#include <QMessageBox>
#include <QString>
#include <deque>
#include <string>
#include <vector>

// True when there is no display to show windows on (the program then runs without windows).
bool IsHeadless();

// Shows a modal message box and returns the button that closed it. Without a display the
// text goes to standard error (error and warning boxes) or standard output, and the answer is
// the first of the buttons.
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon icon,
                                           const QString& caption, const QString& text,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// The error box of a command that failed: the error's text, the error icon, the application's
// title as caption.
void ShowErrorBox(QWidget* parent, const std::string& text);

// While an instance lives, no message box is shown: each one is recorded and answered with the
// next queued answer, or with its first button when none is queued. For tests.
class TMessageBoxAnswers {
 public:
  // What one box said.
  struct TShownBox {
    QMessageBox::Icon Icon;
    QString Caption;
    QString Text;
  };

  TMessageBoxAnswers();
  ~TMessageBoxAnswers();
  TMessageBoxAnswers(const TMessageBoxAnswers&) = delete;
  TMessageBoxAnswers& operator=(const TMessageBoxAnswers&) = delete;

  // Queues the answer of a box still to come.
  void Queue(QMessageBox::StandardButton answer);
  // The boxes shown since the last call, oldest first.
  std::vector<TShownBox> Take();

 private:
  friend QMessageBox::StandardButton ShowMessageBox(QWidget*, QMessageBox::Icon, const QString&,
                                                    const QString&, QMessageBox::StandardButtons);
  std::deque<QMessageBox::StandardButton> Answers_;
  std::vector<TShownBox> Shown_;
};
