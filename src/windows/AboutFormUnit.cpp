/*
 * Fills the About dialog from a kind's row and the program version, and runs it as a modal box
 * that lives on the caller's stack.
 */
#include "windows/AboutFormUnit.h"

#include "protocol/KindRow.h"
#include "run/ProgramVersion.h"
#include "ui_AboutFormUnit.h"
#include "windows/WindowPicturesUnit.h"

TAboutForm::TAboutForm(const TKindRow& kind, QWidget* parent)
    : QDialog(parent), Ui_(std::make_unique<Ui::TAboutForm>()) {
  // Registered before setupUi, which builds the widgets that show the pictures.
  LoadWindowPictures();
  Ui_->setupUi(this);
  connect(Ui_->btnOK, &QPushButton::clicked, this, &QDialog::accept);
  const QString title = QString::fromUtf8(kind.Title);
  setWindowTitle("关于 " + title);
  Ui_->lblAppTitle->setText(title);
  Ui_->lblVersion->setText(QString::fromUtf8("版本 ") + ProgramVersion());
  Ui_->lblCopyright->setText("Copyright (C) VarnokMFDoorlock 项目");
  Ui_->lblCompany->setText("VarnokMFDoorlock 开发组");
}

// Defined here because the unique_ptr needs the complete Ui::TAboutForm to delete it.
TAboutForm::~TAboutForm() = default;

void ShowAbout(const TKindRow& kind) {
  TAboutForm form(kind);
  form.exec();
}
