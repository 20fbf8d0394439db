/*
 * Defines the program's one member driver pointer, null at start.
 */
#include "kinds/BaseMemberUnit.h"

TBaseMember* MemberDriver = nullptr;
