/*
 * Defines the program's one door-lock driver pointer, null at start.
 */
#include "kinds/door/BaseDoorlockUnit.h"

TBaseDoorlock* DoorlockDriver = nullptr;
