#include "client/ClientAnswer.h"

#include <pugixml.hpp>

namespace {

// The text of an element: its text and CDATA children, in order.
std::string TextOf(const pugi::xml_node& element) {
  std::string text;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      text += child.value();
  return text;
}

bool HasElementChild(const pugi::xml_node& element) {
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element) return true;
  return false;
}

// Collects the elements without element children below `element`, in document order.
void CollectFields(const pugi::xml_node& element, std::vector<TAnswerField>& fields) {
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (HasElementChild(child))
      CollectFields(child, fields);
    else
      fields.push_back({child.name(), TextOf(child)});
  }
}

}  // namespace

TAnswer ReadAnswer(std::string_view document) {
  TAnswer answer;
  pugi::xml_document parsed;
  constexpr unsigned kOptions = (pugi::parse_default & ~pugi::parse_doctype) |
                                pugi::parse_ws_pcdata_single | pugi::parse_fragment;
  if (!parsed.load_buffer(document.data(), document.size(), kOptions, pugi::encoding_utf8))
    return answer;
  pugi::xml_node root;
  for (pugi::xml_node node = parsed.first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) return answer;
    if (node.type() != pugi::node_element) continue;
    if (root) return answer;
    root = node;
  }
  if (!root) return answer;

  answer.Readable = true;
  answer.Root = root.name();
  CollectFields(root, answer.Fields);
  for (const TAnswerField& field : answer.Fields) {
    if (field.Name == "ResultCode") {
      answer.ResultCode = field.Value;
      break;
    }
  }
  return answer;
}

EClientStatus AnswerStatus(const TAnswer& answer) {
  if (!answer.Readable) return kClientFailure;
  if (!answer.ResultCode) return kClientSuccess;
  return *answer.ResultCode == "200" ? kClientSuccess : kClientFailure;
}

std::string FormatAnswer(const TAnswer& answer) {
  // An answer without values (a police answer without a guest) shows its root as one.
  if (answer.Readable && answer.Fields.empty()) return answer.Root + ":\n";
  std::string text;
  for (const TAnswerField& field : answer.Fields) {
    text += field.Name;
    text += ':';
    if (!field.Value.empty()) {
      text += ' ';
      text += field.Value;
    }
    text += '\n';
  }
  return text;
}
