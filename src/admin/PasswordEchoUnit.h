// Password boxes show one "*" for each typed character, whatever the window style's own
// password character is.
#pragma once

class QLineEdit;

// Makes the box hide its text behind "*" characters.
void UseAsteriskEcho(QLineEdit* edit);
