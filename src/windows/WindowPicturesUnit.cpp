/*
 * Registers the compiled-in picture resource; the call stands outside any namespace because
 * Q_INIT_RESOURCE requires that.
 */
#include "windows/WindowPicturesUnit.h"

#include <QtGlobal>

void LoadWindowPictures() {
  Q_INIT_RESOURCE(WindowPictures);
}
