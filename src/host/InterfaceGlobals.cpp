/*
 * Defines the one interface kind that the whole process shares.
 */
#include "host/InterfaceGlobals.h"

int32_t InterfaceKind = 0;
