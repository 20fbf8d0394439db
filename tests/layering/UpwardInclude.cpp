// Built against the door-lock folder's include path only: the include of a header from the
// host folder above it must fail, or the layering is no longer enforced.
#include "doorlock/DoorlockMessageHandlerUnit.h"
#include "host/TcpServer.h"
