/*
 * Brackets each piece of device work with disabling and enabling the buttons.
 */
#include "device/DeviceTestDialogUnit.h"

#include <QPushButton>

#include "admin/MessageBoxUnit.h"
#include "device/DeviceCallUnit.h"

void TDeviceTestDialog::RunOnDevice(std::function<void()> task, std::function<void()> applied) {
  SetPending(true);
  PostDeviceCall(Worker_, this, std::move(task), [this, applied](std::exception_ptr error) {
    // Enabled before `applied` runs: if that starts another operation, its disabling must come
    // last.
    SetPending(false);
    if (error)
      ShowErrorBox(this, ErrorText(error));
    else if (applied)
      applied();
  });
}

void TDeviceTestDialog::SetPending(bool pending) {
  for (QPushButton* button : Buttons_) button->setEnabled(!pending);
}
