#include "protocol/RequestDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A request whose one field holds the text as written, and whose type attribute may too.
std::string Request(const std::string& field, const std::string& type = "ReadCard") {
  return "<r type=\"" + type + "\"><f>" + field + "</f></r>";
}

// A character reference that would decode to no character ends the request as a document that
// is not well-formed; every other reference decodes as before.
TEST(RequestDocumentTest, ReferencesToNoCharacterEndTheRequest) {
  const char* refused[] = {
      "&#xD800;", "&#xDFFF;", "&#55296;",   "a&#xDBFF;&#xDC00;b", "&#xFFFE;",
      "&#xFFFF;", "&#65535;", "&#x110000;", "&#x100000041;",      "&#99999999999;",
      "&#0;",     "x&#0;y",   "&#x0000;",
  };
  for (const char* field : refused) {
    SCOPED_TRACE(field);
    EXPECT_THROW(TRequestDocument{Request(field)}, ERequestError);
  }
  EXPECT_THROW(TRequestDocument{Request("x", "Read&#xD800;Card")}, ERequestError);
  EXPECT_THROW(TRequestDocument{"<r type=\"ReadCard\"><a/><f><g>&#xFFFE;</g></f></r>"},
               ERequestError);

  const std::pair<const char*, const char*> kept[] = {
      {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
      {"&#xFFFD;&#xE000;&#xD7FF;", "\xEF\xBF\xBD\xEE\x80\x80\xED\x9F\xBF"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"&#xFDD0;", "\xEF\xB7\x90"},
      {"&#1;&#x9;", "\x01\t"},
      // What the parser leaves as written is no reference.
      {"&#XD800;", "&#XD800;"},
      {"&#xD800", "&#xD800"},
      {"&#x;&#;", "&#x;&#;"},
      {"&amp;#xD800;", "&#xD800;"},
      {"<![CDATA[&#xD800;]]>", "&#xD800;"},
  };
  for (const auto& [field, value] : kept) {
    SCOPED_TRACE(field);
    const TRequestDocument document(Request(field));
    EXPECT_EQ(document.Field(0), value);
    EXPECT_EQ(document.Type(), "ReadCard");
  }
}

}  // namespace
