// The hand-tag test window: the operator works the hand-tag encoder by hand, without a PMS.
#pragma once

#include <functional>
#include <memory>

#include "device/DeviceTestDialogUnit.h"
#include "kinds/hand/HandKind.h"

#include "text/DateTime.h"

namespace Ui {
class THandTestForm;
}

class THandTestForm : public TDeviceTestDialog {
  Q_OBJECT

 public:
  // Works the device's encoder. The start edit shows an hour before the clock's present
  // moment, the end edit two days after it.
  explicit THandTestForm(THandDevice& device, TClock clock = SystemNow, QWidget* parent = nullptr);
  ~THandTestForm() override;

 private:
  // Shows the number the driver handed back, whatever the result.
  void ReadCardBtnClick();
  void WriteCardBtnClick();
  void EraseCardBtnClick();

  std::unique_ptr<Ui::THandTestForm> Ui_;
  THandDevice& Device_;
};

// Shows the hand-tag test window over the device modally.
void ShowHandTestForm(THandDevice& device);
