/*
 * Stores each kind's window function in that kind's shared row, where the Test command can find
 * it. It has to run before the Test actions are used.
 */
#include "host/KindTestActionsUnit.h"

#include "kinds/door/DoorlockKind.h"
#include "kinds/door/DoorlockTestFormUnit.h"
#include "kinds/hand/HandKind.h"
#include "kinds/hand/HandTestFormUnit.h"
#include "kinds/member/MemberKind.h"
#include "kinds/member/MemberTestFormUnit.h"
#include "kinds/police/PoliceGuestBoxUnit.h"
#include "kinds/police/PoliceKind.h"

void InstallKindTestActions() {
  DoorlockKindRow().Test = ShowDoorlockTestForm;
  PoliceKindRow().Test = ShowPoliceGuest;
  MemberKindRow().Test = ShowMemberTestForm;
  HandKindRow().Test = ShowHandTestForm;
}
