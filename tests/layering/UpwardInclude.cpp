// Built against the door-lock kind's include path only: the include of a header from the host
// folder above it must fail, or the layering is no longer enforced.
#include "host/TcpServer.h"
#include "kinds/door/DoorlockKind.h"
