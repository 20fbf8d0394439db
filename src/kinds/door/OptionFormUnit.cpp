/*
 * Edits the encoder's options in a modal window and saves them through the device worker.
 * OKBtnClick reads the widgets, posts the save with copies of their values, and gets the outcome
 * in a second callback that reports it and closes the window. Pending_ spans the time between the
 * two and keeps the window open.
 */
#include "kinds/door/OptionFormUnit.h"

#include "admin/MessageBoxUnit.h"
#include "device/DeviceCallUnit.h"
#include "kinds/door/OptionUnit.h"
#include "ui_OptionFormUnit.h"

TOptionForm::TOptionForm(TOption& options, TDeviceWorker* worker, QWidget* parent)
    : QDialog(parent),
      Ui_(std::make_unique<Ui::TOptionForm>()),
      Options_(options),
      Worker_(worker) {
  Ui_->setupUi(this);
  connect(Ui_->OKBtn, &QPushButton::clicked, this, &TOptionForm::OKBtnClick);
  connect(Ui_->CancelBtn, &QPushButton::clicked, this, &TOptionForm::reject);
  Ui_->PortNameCmb->setCurrentIndex(
      Ui_->PortNameCmb->findText(QString::fromStdString(Options_.PortName), Qt::MatchFixedString));
  Ui_->chkLoss->setChecked(Options_.Loss);
}

// Defined here, where Ui::TOptionForm is complete: the header only declares it, and unique_ptr
// needs the full type to delete it.
TOptionForm::~TOptionForm() = default;

// Escape and the window's close button end here too, so disabling the buttons alone would not keep
// the form alive for the callback.
void TOptionForm::reject() {
  if (!Pending_) QDialog::reject();
}

void TOptionForm::OKBtnClick() {
  const std::string portName = Ui_->PortNameCmb->currentIndex() >= 0
                                   ? Ui_->PortNameCmb->currentText().toStdString()
                                   : std::string();
  const bool loss = Ui_->chkLoss->isChecked();
  TOption* options = &Options_;
  SetPending(true);
  PostDeviceCall(
      Worker_, this,
      [options, portName, loss] {
        options->PortName = portName;
        options->Loss = loss;
        options->Save();
      },
      [this](std::exception_ptr error) {
        SetPending(false);
        // The window closes either way; the options in memory keep the new values.
        if (error)
          ShowErrorBox(this, ErrorText(error));
        else
          ShowMessageBox(this, QMessageBox::Information, "提示",
                         "请重新启动程序,以启用设置的参数！");
        accept();
      });
}

void TOptionForm::SetPending(bool pending) {
  Pending_ = pending;
  Ui_->OKBtn->setEnabled(!pending);
  Ui_->CancelBtn->setEnabled(!pending);
}

void ShowOptionForm(TOption& options, TDeviceWorker& worker) {
  TOptionForm form(options, &worker);
  form.exec();
}
