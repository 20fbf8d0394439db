// Built against the shared device plumbing's include path only: a shared folder knows no kind,
// and one that includes the door lock's record store must not build.
#include "device/DriverDevice.h"
#include "kinds/door/store/DoorlockRecordManagerUnit.h"
