#include "kinds/MemberTestUnit.h"

#include "kinds/BaseMemberUnit.h"

// Any text other than HotelMemberCardText, even an empty one, gives AllianceChannel.
int32_t TestChannel(const std::string& listText) {
  return listText == HotelMemberCardText ? HotelMemberChannel : AllianceChannel;
}
