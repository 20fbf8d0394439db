/*
 * Registers the HostPictures resource with Qt, so that its files can be opened by path.
 */
#include "host/HostPicturesUnit.h"

#include <QtGlobal>

void LoadHostPictures() {
  Q_INIT_RESOURCE(HostPictures);
}
