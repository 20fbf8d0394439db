// The About box.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "GuiTestSupport.h"
#include "kinds/door/DoorlockKind.h"
#include "run/KindRows.h"
#include "windows/AboutFormUnit.h"

namespace {

using guitest::Child;

// Builds the About box from a kind's row and reads its widgets, found by object name through
// Child. One test compares the title and version texts for kinds 1 to 4; the other shows the door
// lock's box and closes it with its button. Both work on the form directly, without a modal loop.
TEST(AboutFormTest, ShowsTheKindsTitleAndTheVersion) {
  const struct {
    int kind;
    const char* title;
  } kinds[] = {{1, "VorsaTavik门锁接口"},
               {2, "VorsaTavik公安接口"},
               {3, "VorsaTavik会员卡接口"},
               {4, "VorsaTavik手牌接口"}};
  for (const auto& k : kinds) {
    TAboutForm form(*KindRow(k.kind));
    EXPECT_EQ(form.windowTitle(), QString("关于 ") + k.title);
    EXPECT_EQ(Child<QLabel>(&form, "lblAppTitle")->text(), QString(k.title));
    EXPECT_EQ(Child<QLabel>(&form, "lblVersion")->text(), QString("版本 1.0.0.0"));
  }
}

TEST(AboutFormTest, HasItsPictureOwnerMemoAndOkButton) {
  TAboutForm form(DoorlockKindRow());
  form.show();
  EXPECT_EQ(form.size(), QSize(413, 262));
  // Equal minimum and maximum sizes mean that the user can't resize the box.
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_FALSE(Child<QLabel>(&form, "Image1")->pixmap().isNull());
  EXPECT_FALSE(Child<QLabel>(&form, "lblCopyright")->text().isEmpty());
  EXPECT_FALSE(Child<QLabel>(&form, "lblCompany")->text().isEmpty());
  auto* memo = Child<QPlainTextEdit>(&form, "mmo");
  EXPECT_FALSE(memo->isEnabled());
  EXPECT_TRUE(memo->toPlainText().isEmpty());
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  auto* ok = Child<QPushButton>(&form, "btnOK");
  EXPECT_EQ(ok->text(), QString("确定(&O)"));
  // click() runs the connected slots before it returns, so the next lines can read the result.
  ok->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

}  // namespace
