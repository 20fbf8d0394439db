/*
 * Gives a line edit a proxy style that answers the password character hint with '*' and leaves
 * other hints to the base style.
 */
#include "admin/PasswordEchoUnit.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace {

// The window style with "*" as its password character.
class TAsteriskStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

void UseAsteriskEcho(QLineEdit* edit) {
  auto* style = new TAsteriskStyle;
  // setStyle doesn't take ownership; as the style's parent, the edit deletes it.
  style->setParent(edit);
  edit->setStyle(style);
  edit->setEchoMode(QLineEdit::Password);
}
