/*
 * Turns a list text into its channel number; an empty text gives 11.
 */
#include "kinds/member/MemberTestUnit.h"

#include "kinds/member/BaseMemberUnit.h"

int32_t TestChannel(const std::string& listText) {
  return listText == HotelMemberCardText ? HotelMemberChannel : AllianceChannel;
}
