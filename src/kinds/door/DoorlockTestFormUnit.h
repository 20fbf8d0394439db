// The door-lock test window: the operator works the encoder by hand, without a PMS.
#pragma once

#include <functional>
#include <memory>

#include "device/DeviceTestDialogUnit.h"

#include "text/DateTime.h"

class TDoorlockDevice;

namespace Ui {
class TDoorlockTestForm;
}

class TDoorlockTestForm : public TDeviceTestDialog {
  Q_OBJECT

 public:
  // Works the device's encoder. The start edit shows an hour before the clock's present
  // moment, the end edit two days after it.
  explicit TDoorlockTestForm(TDoorlockDevice& device, TClock clock = SystemNow,
                             QWidget* parent = nullptr);
  ~TDoorlockTestForm() override;

 private:
  // Shows the number of the card read, 0 when none was read.
  void ReadCardBtnClick();
  void EraseCardBtnClick();
  // Writes a test card for the room and times of the edits.
  void WriteCardBtnClick();

  std::unique_ptr<Ui::TDoorlockTestForm> Ui_;
  TDoorlockDevice& Device_;
  TClock Clock_;
};

// Shows the door-lock test window over the device modally.
void ShowDoorlockTestForm(TDoorlockDevice& device);
