/*
 * Registers the compiled-in AdminPictures resource with Qt's resource system on request.
 */
#include "admin/AdminPicturesUnit.h"

#include <QtGlobal>

void LoadAdminPictures() {
  Q_INIT_RESOURCE(AdminPictures);
}
