// The member-card test window: the operator works the member-card device by hand, without a
// PMS.
#pragma once

#include <functional>
#include <memory>

#include "device/DeviceTestDialogUnit.h"
#include "kinds/member/MemberKind.h"

namespace Ui {
class TMemberTestForm;
}

class TMemberTestForm : public TDeviceTestDialog {
  Q_OBJECT

 public:
  // Works the device's driver.
  explicit TMemberTestForm(TMemberDevice& device, QWidget* parent = nullptr);
  ~TMemberTestForm() override;

 private:
  // Reads the card of the chosen family; shows its number and password, whatever the result.
  void ReadCardBtnClick();
  // Writes the card number of the edit for the chosen family.
  void WriteCardBtnClick();
  // Prints the sample text on the sample card.
  void PrintCardBtnClick();

  std::unique_ptr<Ui::TMemberTestForm> Ui_;
  TMemberDevice& Device_;
};

// Shows the member-card test window over the device modally.
void ShowMemberTestForm(TMemberDevice& device);
