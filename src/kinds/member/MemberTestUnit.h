// What the member-card test window does with the device: the card family of its list text and
// the sample print.
#pragma once

#include <cstdint>
#include <string>

// The list text that stands for the hotel's own member card; any other text is the alliance
// card.
inline constexpr const char* HotelMemberCardText = "酒店会员卡";
// The card family of the test window's list text: -1 exactly for "酒店会员卡", else 11.
int32_t TestChannel(const std::string& listText);

// The sample the test window prints: a card number and two lines of spending and balance.
inline constexpr const char* TestPrintCardNo = "88888888";
inline constexpr const char* TestPrintText = "\r\n当前消费:100\r\n卡内余额:300";
