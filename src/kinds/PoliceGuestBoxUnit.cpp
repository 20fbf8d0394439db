/*
 * Fetches the current guest's text through a device call, then shows it or the error in a box.
 */
#include "kinds/PoliceGuestBoxUnit.h"

#include <QApplication>
#include <memory>
#include <optional>
#include <string>

#include "admin/MessageBoxUnit.h"
#include "driver/DeviceCallUnit.h"
#include "kinds/PoliceTestUnit.h"

void ShowPoliceGuest() {
  // Shared by both callbacks, so the result outlives this function; it stays empty without a
  // guest, and then no box appears.
  auto text = std::make_shared<std::optional<std::string>>();
  PostDeviceCall(
      QCoreApplication::instance(), [text] { *text = CurrentGuestText(); },
      [text](std::exception_ptr error) {
        QWidget* window = QApplication::activeWindow();
        if (error)
          ShowErrorBox(window, ErrorText(error));
        else if (*text)
          ShowMessageBox(window, QMessageBox::NoIcon, QApplication::applicationName(),
                         QString::fromStdString(**text));
      });
}
