// Built against the driver host program's include path only: the host shares the loader and
// the framing with the server and nothing else of it, so the server's device plumbing must not
// be there.
#include "device/DriverHost.h"
#include "library/DriverFrame.h"
