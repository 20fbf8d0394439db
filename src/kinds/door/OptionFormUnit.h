// The lock options window: the encoder's port name and the card-loss switch.
#pragma once

#include <QDialog>
#include <memory>

class TDeviceWorker;
class TOption;

namespace Ui {
class TOptionForm;
}

class TOptionForm : public QDialog {
  Q_OBJECT

 public:
  // Opens showing the options' port name (matched without regard to letter case; nothing
  // selected when no item matches) and card-loss switch.
  // Saves on `worker` (none: at once).
  TOptionForm(TOption& options, TDeviceWorker* worker, QWidget* parent = nullptr);
  ~TOptionForm() override;

  // Closes without saving, except while a save is under way.
  void reject() override;

 private:
  // Puts the chosen values into the options and saves them on the device worker (the driver
  // reads the switch there), then asks for a restart and closes.
  void OKBtnClick();
  // Disables the buttons while a save is under way.
  void SetPending(bool pending);

  std::unique_ptr<Ui::TOptionForm> Ui_;
  TOption& Options_;
  TDeviceWorker* Worker_;
  bool Pending_ = false;
};

// Shows the lock options window over a door-lock device's options, modally.
void ShowOptionForm(TOption& options, TDeviceWorker& worker);
