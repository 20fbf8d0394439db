#include "client/ClientRequests.h"

#include <pugixml.hpp>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// One child of a request, by its element name and text.
using TChild = std::pair<const char*, std::string>;

// A request document: a root with the type attribute and the children in order. pugixml
// escapes what the text needs; no declaration and no whitespace, as the PMS sends it.
std::string Request(const char* type, const std::vector<TChild>& children) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("Request");
  root.append_attribute("type").set_value(type);
  for (const auto& [name, value] : children) {
    pugi::xml_node child = root.append_child(name);
    if (!value.empty()) child.append_child(pugi::node_pcdata).set_value(value.c_str());
  }
  std::ostringstream out;
  document.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  // A reader turns a line break "\r\n" written as it stands into "\n"; a carriage return goes
  // out as a character reference so that a value keeps it (a printed text's line breaks).
  std::string text;
  for (char c : out.str()) {
    if (c == '\r')
      text += "&#13;";
    else
      text += c;
  }
  return text;
}

std::string BoolText(bool value) {
  return value ? "1" : "0";
}

}  // namespace

std::string IssueCardRequest(const TIssueCardFields& fields) {
  std::vector<TChild> children = {
      {"Id", ""},
      {"RegisterId", fields.RegisterId},
      {"Building", fields.BuildingCode},
      {"Floor", fields.FloorCode},
      {"Room", fields.RoomCode},
      {"Guest", fields.GuestName},
      {"InDate", fields.CheckInDate},
      {"InTime", fields.CheckInTime},
      {"OutDate", fields.CheckOutDate},
      {"OutTime", fields.CheckOutTime},
      {"IsCopy", BoolText(fields.IsCopy)},
  };
  if (fields.KeepOpen) children.emplace_back("KeepOpen", BoolText(*fields.KeepOpen));
  return Request("IssueCard", children);
}

std::string ReadCardRequest() {
  return Request("ReadCard", {});
}

std::string EraseCardRequest() {
  return Request("EraseCard", {});
}

std::string IssueHandRequest() {
  return Request("IssueHand", {});
}

std::string ReadHandRequest() {
  return Request("ReadHand", {});
}

std::string EraseHandRequest() {
  return Request("EraseHand", {});
}

std::string WriteMemberCardRequest(const TWriteMemberCardFields& fields) {
  std::vector<TChild> children = {
      {"Id", ""},
      {"CardNo", fields.CardNo},
      {"Text2", fields.Text2},
      {"Text3", fields.Text3},
      {"Text4", fields.Text4},
  };
  if (fields.Channel) children.emplace_back("Channel", std::to_string(*fields.Channel));
  return Request("WriteMemberCard", children);
}

std::string ReadMemberCardRequest(bool readFlag, std::optional<int32_t> channel) {
  std::vector<TChild> children = {{"Id", ""}, {"ReadFlag", BoolText(readFlag)}};
  if (channel) children.emplace_back("Channel", std::to_string(*channel));
  return Request("ReadMemberCard", children);
}

std::string PrintMemberCardRequest(const std::string& cardNo, const std::string& printText) {
  return Request("PrintMemberCard", {{"Id", ""}, {"CardNo", cardNo}, {"PrintText", printText}});
}

std::string GuestRequest() {
  return Request("GetGuest", {});
}
