// Built against the hand-tag kind's include path only: the include of a header from the door
// lock's folder, a peer, must fail, or a kind could lean on another.
#include "kinds/door/DoorlockKind.h"
#include "kinds/hand/HandKind.h"
