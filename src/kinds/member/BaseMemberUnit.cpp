/*
 * Defines the one shared member-card driver pointer, null at start.
 */
#include "kinds/member/BaseMemberUnit.h"

TBaseMember* MemberDriver = nullptr;
