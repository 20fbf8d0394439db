// The request documents of every interface kind, built from plain values. Every value is
// escaped as the document needs it; the texts are UTF-8, as on the wire.
#pragma once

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
