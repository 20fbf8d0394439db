/*
 * Fetches the guest text in a call posted to the device's worker, then shows it or the error in a
 * second callback. The shared optional carries the text between the two and stays empty when there
 * is no guest.
 */
#include "kinds/police/PoliceGuestBoxUnit.h"

#include <QApplication>
#include <memory>
#include <optional>
#include <string>

#include "admin/MessageBoxUnit.h"
#include "device/DeviceCallUnit.h"
#include "kinds/police/PoliceTestUnit.h"

void ShowPoliceGuest(TPoliceDevice& device) {
  auto text = std::make_shared<std::optional<std::string>>();
  PostDeviceCall(
      &device.Worker(), QCoreApplication::instance(),
      [&device, text] { *text = CurrentGuestText(device.Driver()); },
      [text](std::exception_ptr error) {
        QWidget* window = QApplication::activeWindow();
        if (error)
          ShowErrorBox(window, ErrorText(error));
        else if (*text)
          ShowMessageBox(window, QMessageBox::NoIcon, QApplication::applicationName(),
                         QString::fromStdString(**text));
      });
}
