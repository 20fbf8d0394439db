// Built against the XML front end's include path only: a kind's operation header is there, its
// device (and with it the kind's driver and handlers) must not be, or a front end could reach
// past the operations into the kind.
#include "kinds/door/DoorlockKind.h"
#include "kinds/door/DoorlockOperations.h"
