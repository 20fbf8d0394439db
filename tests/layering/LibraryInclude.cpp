// Built against the loader's and the framing's include path only: the device plumbing above
// them uses them, so its headers must not be there, or the two folders could include each
// other.
#include "device/DriverBuffer.h"
#include "library/SharedLibrary.h"
