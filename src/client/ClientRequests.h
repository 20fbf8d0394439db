// The request documents of every interface kind, built from plain values. Every value is
// escaped as the document needs it; the texts are UTF-8, as on the wire.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The fields of a door-lock "IssueCard" request.
struct TIssueCardFields {
  std::string RegisterId;
  std::string BuildingCode;
  std::string FloorCode;
  std::string RoomCode;
  std::string GuestName;
  std::string CheckInDate;  // "yyyy-mm-dd"
  std::string CheckInTime;  // "hh:nn:ss"
  std::string CheckOutDate;
  std::string CheckOutTime;
  bool IsCopy = false;
  // Whether the server keeps the connection open after door-lock requests; absent leaves the
  // server's flag as it is.
  std::optional<bool> KeepOpen;
};

// Door lock: issue a guest card, read or erase the card on the encoder.
std::string IssueCardRequest(const TIssueCardFields& fields);
std::string ReadCardRequest();
std::string EraseCardRequest();

// Hand tag: write a new tag, read or cancel the tag on the encoder.
std::string IssueHandRequest();
std::string ReadHandRequest();
std::string EraseHandRequest();

// The card family of a member-card request: the hotel's own member card or the alliance card.
inline constexpr int32_t kHotelMemberCard = -1;
inline constexpr int32_t kAllianceCard = 11;

// The fields of a "WriteMemberCard" request.
struct TWriteMemberCardFields {
  std::string CardNo;
  // Passed on to the member-card driver as they are.
  std::string Text2;
  std::string Text3;
  std::string Text4;
  // Absent leaves the element out (the server then takes the hotel's own member card).
  std::optional<int32_t> Channel;
};

// Member card: write, read (ReadFlag 1 or 0) or print on a card.
std::string WriteMemberCardRequest(const TWriteMemberCardFields& fields);
std::string ReadMemberCardRequest(bool readFlag, std::optional<int32_t> channel);
std::string PrintMemberCardRequest(const std::string& cardNo, const std::string& printText);

// Police guest registration: any request is answered with the current guest.
std::string GuestRequest();
