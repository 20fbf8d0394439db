// Built against the door-lock kind's include path only: the include of a header from the
// serving folder above it must fail, or the layering is no longer enforced.
#include "kinds/door/DoorlockKind.h"
#include "serving/ListenerControl.h"
