#include "frontends/xml/RequestDocument.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "text/StringUtils.h"

namespace {

// The root's child element at a position; element children only, so whitespace, comments,
// processing instructions and any text between the elements do not count.
pugi::xml_node ChildAt(const pugi::xml_node& root, int position) {
  int index = 0;
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (index++ == position) return child;
  }
  return {};
}

// The text content of an element: every piece of text and CDATA inside it, in document order,
// nested elements included. A comment inside a value does not cut it short.
void AppendText(const pugi::xml_node& node, std::string& text) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      text += child.value();
    else if (child.type() == pugi::node_element)
      AppendText(child, text);
  }
}

std::string Value(const pugi::xml_node& element) {
  std::string text;
  AppendText(element, text);
  return text;
}

// Parse options of a request. No DOCTYPE processing: only the predefined entities and
// character references are decoded, an entity the request declares itself stays as written,
// and nothing outside the text is ever read. Whitespace between elements is dropped, but an
// element whose whole value is blanks keeps them. Parsed as a fragment so that text or a
// second element beside the root is seen and refused (pugixml would drop or accept them).
constexpr unsigned kParseOptions = (pugi::parse_default & ~pugi::parse_doctype) |
                                   pugi::parse_ws_pcdata_single | pugi::parse_fragment;

// The one element at the top of a parsed request; raises when there is none, more than one,
// or text beside it.
pugi::xml_node RootOf(const pugi::xml_document& document) {
  pugi::xml_node root;
  for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
      throw ERequestError("Invalid request document: text outside the root element");
    if (node.type() != pugi::node_element) continue;
    if (root) throw ERequestError("Invalid request document: more than one root element");
    root = node;
  }
  if (!root) throw ERequestError("Invalid request document: no root element");
  return root;
}

// True for a code point that a character reference may name: a Unicode scalar value (no
// surrogate, nothing beyond U+10FFFF) other than U+0000, which would cut the value short, and
// U+FFFE and U+FFFF, which XML counts as no character at all.
bool IsReferableCharacter(uint32_t c) {
  return c != 0 && (c < 0xD800 || c > 0xDFFF) && c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

// Raises when undecoded text holds a character reference to a code point that no text can
// hold: decoding it would put invalid UTF-8 or a cut-off value into the request. Only what
// the parser decodes counts as a reference: "&#x" with lower-case x and hexadecimal digits,
// or "&#" and decimal digits, then ';'.
void CheckCharacterReferences(std::string_view text) {
  for (size_t at = text.find("&#"); at != std::string_view::npos; at = text.find("&#", at + 2)) {
    const bool hex = at + 2 < text.size() && text[at + 2] == 'x';
    size_t pos = at + (hex ? 3 : 2);
    const size_t first = pos;
    uint64_t code = 0;
    for (; pos < text.size(); ++pos) {
      const int digit = hex ? HexDigitValue(text[pos])
                            : (text[pos] >= '0' && text[pos] <= '9' ? text[pos] - '0' : -1);
      if (digit < 0) break;
      // Past U+10FFFF it stays past it, however many digits follow.
      code = std::min<uint64_t>(code * (hex ? 16 : 10) + static_cast<uint64_t>(digit), 0x110000);
    }
    if (pos == first || pos >= text.size() || text[pos] != ';') continue;
    if (!IsReferableCharacter(static_cast<uint32_t>(code)))
      throw ERequestError("Invalid request document: character reference " +
                          std::string(text.substr(at, pos + 1 - at)) + " to no character");
  }
}

// Checks the character references of every attribute value and text below a node.
void CheckCharacterReferences(const pugi::xml_node& node) {
  for (const pugi::xml_attribute& attribute : node.attributes())
    CheckCharacterReferences(attribute.value());
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata) CheckCharacterReferences(child.value());
    if (child.type() == pugi::node_element) CheckCharacterReferences(child);
  }
}

// Whether a text that reads as a number is not zero; empty when it is no number. Numbers are
// decimal with an optional sign, fraction and exponent ("1", "-1", "0.5", "1e3"), or
// hexadecimal after "$" or "0x". A number is zero exactly when all its digits are, so no
// number is too large or too small to tell.
std::optional<bool> NumberIsNonZero(std::string_view text) {
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  size_t pos = 0;
  bool nonZero = false;
  const size_t hexStart = text.starts_with('$') ? 1 : SameText(text.substr(0, 2), "0x") ? 2 : 0;
  if (hexStart > 0) {
    if (text.size() == hexStart) return std::nullopt;
    for (pos = hexStart; pos < text.size(); ++pos) {
      if (HexDigitValue(text[pos]) < 0) return std::nullopt;
      nonZero = nonZero || text[pos] != '0';
    }
    return nonZero;
  }
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  size_t digits = 0;
  for (; pos < text.size() && isDigit(text[pos]); ++pos, ++digits)
    nonZero = nonZero || text[pos] != '0';
  if (pos < text.size() && text[pos] == '.')
    for (++pos; pos < text.size() && isDigit(text[pos]); ++pos, ++digits)
      nonZero = nonZero || text[pos] != '0';
  if (digits == 0) return std::nullopt;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const size_t exponentStart = pos;
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    if (pos == exponentStart) return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  return nonZero;
}

}  // namespace

struct TRequestDocument::Impl {
  pugi::xml_document Document;
  pugi::xml_node Root;
};

TRequestDocument::TRequestDocument(const std::string& request) : Impl_(std::make_unique<Impl>()) {
  const pugi::xml_parse_result parsed = Impl_->Document.load_buffer(
      request.data(), request.size(), kParseOptions, pugi::encoding_utf8);
  if (!parsed)
    throw ERequestError(std::string("Invalid request document: ") + parsed.description());
  Impl_->Root = RootOf(Impl_->Document);
  if (request.find("&#") != std::string::npos) {
    // The parser decodes references as it goes; their text is seen in a second reading that
    // leaves them as written.
    pugi::xml_document undecoded;
    undecoded.load_buffer(request.data(), request.size(), kParseOptions & ~pugi::parse_escapes,
                          pugi::encoding_utf8);
    CheckCharacterReferences(undecoded);
  }
}

TRequestDocument::~TRequestDocument() = default;

std::string TRequestDocument::Type() const {
  for (const pugi::xml_attribute& attribute : Impl_->Root.attributes())
    if (SameText(attribute.name(), "type")) return Trim(attribute.value());
  return {};
}

std::optional<std::string> TRequestDocument::Field(int position) const {
  const pugi::xml_node child = ChildAt(Impl_->Root, position);
  if (!child) return std::nullopt;
  return Value(child);
}

std::string TRequestDocument::Required(int position) const {
  std::optional<std::string> value = Field(position);
  if (!value) throw ERequestError("List index out of bounds (" + std::to_string(position) + ")");
  return std::move(*value);
}

bool RequestBool(const std::string& text) {
  if (const std::optional<bool> number = NumberIsNonZero(Trim(text))) return *number;
  return SameText(text, "True");
}
