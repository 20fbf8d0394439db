// Built against the hand-tag kind's include path only: the door lock's record store is the door
// lock's alone, and another kind that includes it must not build.
#include "kinds/door/store/DoorlockRecordManagerUnit.h"
#include "kinds/hand/HandKind.h"
