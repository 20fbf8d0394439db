/*
 * Parses an XML answer into a flat list of its innermost elements, derives an exit status from it
 * and formats it for a terminal. ReadAnswer does the parsing; AnswerStatus and FormatAnswer work
 * from its TAnswer alone. Readable turns true only after exactly one root element and no text
 * beside it were found, so an early return hands back an empty, unreadable answer. Names and
 * values are stored as received and escaped only when formatted.
 */
#include "client/ClientAnswer.h"

#include <pugixml.hpp>

#include "text/Utf8.h"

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

// Collects the elements without element children below `root`, in document order. Walks the
// tree without recursion, so an answer nested however deep can't exhaust the stack.
void CollectFields(const pugi::xml_node& root, std::vector<TAnswerField>& fields) {
  // The root itself is never listed, and text standing between element children is dropped. With a
  // root holding A and B, and B holding C, the walk lists A, enters B, lists C, then climbs from C
  // over B to the root and stops.
  pugi::xml_node node = root.first_child();
  while (node && node != root) {
    if (node.type() == pugi::node_element && HasElementChild(node)) {
      node = node.first_child();
      continue;
    }
    if (node.type() == pugi::node_element) fields.push_back({node.name(), TextOf(node)});
    // The next node in document order that is not below this one.
    while (node != root && !node.next_sibling()) node = node.parent();
    if (node != root) node = node.next_sibling();
  }
}

void AppendHex(std::string& text, const char* prefix, unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  text += prefix;
  // Highest digit first: for two digits the shifts are 4 and 0, so 0x1B gives "1B".
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 15];
}

}  // namespace

TAnswer ReadAnswer(std::string_view document) {
  TAnswer answer;
  pugi::xml_document parsed;
  // parse_fragment lets top-level text and a document without elements through the parser, so the
  // loop below has to refuse both. parse_ws_pcdata_single keeps a value made of blanks only.
  constexpr unsigned kOptions = (pugi::parse_default & ~pugi::parse_doctype) |
                                pugi::parse_ws_pcdata_single | pugi::parse_fragment;
  if (!parsed.load_buffer(document.data(), document.size(), kOptions, pugi::encoding_utf8))
    return answer;
  pugi::xml_node root;
  for (pugi::xml_node node = parsed.first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) return answer;
    if (node.type() != pugi::node_element) continue;
    // A second element at the top level makes the answer unreadable.
    if (root) return answer;
    root = node;
  }
  if (!root) return answer;

  answer.Readable = true;
  answer.Root = root.name();
  CollectFields(root, answer.Fields);
  for (const TAnswerField& field : answer.Fields) {
    if (field.Name == "ResultCode") {
      // The code is copied, not moved, so it is also printed among the fields.
      answer.ResultCode = field.Value;
      break;
    }
  }
  return answer;
}

EClientStatus AnswerStatus(const TAnswer& answer) {
  if (!answer.Readable) return kClientFailure;
  if (!answer.ResultCode) return kClientSuccess;
  // Compared as text, so "0200" or a 200 with blanks around it is a failure.
  return *answer.ResultCode == "200" ? kClientSuccess : kClientFailure;
}

std::string FormatAnswer(const TAnswer& answer) {
  // An answer without values (a police answer without a guest) shows its root as one.
  if (answer.Readable && answer.Fields.empty()) return TerminalText(answer.Root) + ":\n";
  std::string text;
  for (const TAnswerField& field : answer.Fields) {
    text += TerminalText(field.Name);
    text += ':';
    if (!field.Value.empty()) {
      text += ' ';
      text += TerminalText(field.Value);
    }
    text += '\n';
  }
  return text;
}

std::string TerminalText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = 0;
    const size_t start = pos;
    // A byte that starts no valid character is shown alone, and reading goes on with the byte
    // after it. This relies on pos staying where it was when NextCodePoint fails.
    if (!utf8::NextCodePoint(text, pos, cp)) {
      AppendHex(shown, "\\x", static_cast<unsigned char>(text[pos++]), 2);
      continue;
    }
    switch (cp) {
      case '\\':
        shown += "\\\\";
        break;
      case '\t':
        shown += "\\t";
        break;
      case '\n':
        shown += "\\n";
        break;
      case '\r':
        shown += "\\r";
        break;
      default:
        if (cp < 0x20 || cp == 0x7F)
          AppendHex(shown, "\\x", static_cast<unsigned>(cp), 2);
        else if (cp >= 0x80 && cp < 0xA0)  // C1 controls: CSI (U+009B) starts a sequence too
          AppendHex(shown, "\\u", static_cast<unsigned>(cp), 4);
        else
          shown.append(text.substr(start, pos - start));
    }
  }
  return shown;
}
