/*
 * Builds the About box from the interface kind's title and the program's version, and runs it
 * modally.
 */
#include "host/AboutFormUnit.h"

#include "host/HostPicturesUnit.h"
#include "host/InterfaceGlobals.h"
#include "host/KindRows.h"
#include "host/ProgramVersion.h"
#include "ui_AboutFormUnit.h"

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent), Ui_(std::make_unique<Ui::TAboutForm>()) {
  // Registers the pictures before setupUi builds the widgets that may use them.
  LoadHostPictures();
  Ui_->setupUi(this);
  connect(Ui_->btnOK, &QPushButton::clicked, this, &QDialog::accept);
  // A kind without a row keeps the form's own caption and title.
  if (const TKindRow* kind = KindRow(InterfaceKind)) {
    const QString title = QString::fromUtf8(kind->Title);
    setWindowTitle("关于 " + title);
    Ui_->lblAppTitle->setText(title);
  }
  Ui_->lblVersion->setText(QString::fromUtf8("版本 ") + ProgramVersion());
  Ui_->lblCopyright->setText("Copyright (C) VarnokMFDoorlock 项目");
  Ui_->lblCompany->setText("VarnokMFDoorlock 开发组");
}

TAboutForm::~TAboutForm() = default;

void ShowAbout() {
  TAboutForm form;
  form.exec();
}
