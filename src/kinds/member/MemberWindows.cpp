/*
 * Supplies the table row whose first entry opens the member test window, built on first use.
 */
#include "kinds/member/MemberWindows.h"

#include "kinds/member/MemberKind.h"
#include "kinds/member/MemberTestFormUnit.h"

const TKindWindowsRow& MemberWindowsRow() {
  static const TKindWindowsRow row{
      [](TDevice& device) { ShowMemberTestForm(MemberDevice(device)); }, nullptr};
  return row;
}
