/*
 * Connects each kind's row to its test window by setting the row's Test action. The rows are
 * changed in place, so calling this again merely stores the same functions.
 */
#include "kinds/KindTestActionsUnit.h"

#include "doorlock/DoorlockKind.h"
#include "doorlock/DoorlockTestFormUnit.h"
#include "kinds/HandKind.h"
#include "kinds/HandTestFormUnit.h"
#include "kinds/MemberKind.h"
#include "kinds/MemberTestFormUnit.h"
#include "kinds/PoliceGuestBoxUnit.h"
#include "kinds/PoliceKind.h"

void InstallKindTestActions() {
  DoorlockKindRow().Test = ShowDoorlockTestForm;
  PoliceKindRow().Test = ShowPoliceGuest;
  MemberKindRow().Test = ShowMemberTestForm;
  HandKindRow().Test = ShowHandTestForm;
}
