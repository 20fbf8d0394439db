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
  return out.str();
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
