// How every handler reads a request: the document refused as a whole, the type attribute, and
// the element children's texts by position.
#include "frontends/xml/RequestDocument.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// One request and what the document makes of it: refused as a whole, or its type and the
// text of each element child in order (the position after the last one is absent).
struct DocumentCase {
  std::string Name;
  std::string Request;
  bool Refused = false;
  std::string Type;
  std::vector<std::string> Fields;
};

void PrintTo(const DocumentCase& c, std::ostream* os) {
  *os << c.Name;
}

DocumentCase Refused(std::string name, std::string request) {
  return {std::move(name), std::move(request), true, {}, {}};
}

DocumentCase Read(std::string name, std::string request, std::string type,
                  std::vector<std::string> fields) {
  return {std::move(name), std::move(request), false, std::move(type), std::move(fields)};
}

// A request whose one element child holds the text as written, and whose type attribute may.
std::string Request(const std::string& field, const std::string& type = "ReadCard") {
  return "<r type=\"" + type + "\"><f>" + field + "</f></r>";
}

// A root as written and one child "1".
std::string WithChild(const std::string& root) {
  const std::string name = root.substr(1, root.find_first_of(" >") - 1);
  return root + "<a>1</a></" + name + ">";
}

// A value as the document reads it.
DocumentCase Value(std::string name, const std::string& field, std::string value) {
  return Read(std::move(name), Request(field), "ReadCard", {std::move(value)});
}

// A character reference that would decode to no character ends the request.
DocumentCase NoCharacter(std::string name, const std::string& field) {
  return Refused(std::move(name), Request(field));
}

const std::string kDoctype =
    "<!DOCTYPE DoorRequest [\n"
    "  <!ENTITY guest \"Mallory\">\n"
    "  <!ENTITY secret SYSTEM \"file:///etc/hostname\">\n"
    "  <!ENTITY kind \"ReadCard\">\n"
    "]>\n";

const DocumentCase kCases[] = {
    // The type: its attribute's name in any letter case, its value trimmed, on a root of any
    // name; the value's letter case is kept, for the handlers compare it exactly.
    Read("Type", WithChild(R"(<DoorRequest type="ReadCard">)"), "ReadCard", {"1"}),
    Read("TypeNameCapitalised", WithChild(R"(<DoorRequest Type="ReadCard">)"), "ReadCard", {"1"}),
    Read("TypeNameInCapitalsAfterAnother", WithChild(R"(<DoorRequest id="7" TYPE="ReadCard">)"),
         "ReadCard", {"1"}),
    Read("TypeBlanksTrimmed", WithChild("<DoorRequest type=\" \t\nReadCard \r\n\">"), "ReadCard",
         {"1"}),
    Read("TypeReferencedBlanksTrimmed",
         WithChild(R"(<DoorRequest type="&#9;&#10;&#13; ReadCard&#32;&#1;">)"), "ReadCard", {"1"}),
    Read("TypeOnAnyRoot", WithChild(R"(<x type="ReadCard">)"), "ReadCard", {"1"}),
    Read("TypeLetterCaseKept", WithChild(R"(<DoorRequest type="readcard">)"), "readcard", {"1"}),
    Read("TypeLowerCase", WithChild(R"(<DoorRequest type="issuecard">)"), "issuecard", {"1"}),
    Read("TypeInnerBlankKept", WithChild(R"(<DoorRequest type="Read Card">)"), "Read Card", {"1"}),
    Read("TypeLonger", WithChild(R"(<DoorRequest type="ReadCards">)"), "ReadCards", {"1"}),
    Read("TypeEmpty", WithChild(R"(<DoorRequest type="">)"), "", {"1"}),
    Read("TypeOtherAttribute", WithChild(R"(<DoorRequest types="ReadCard">)"), "", {"1"}),
    Read("TypeAbsent", WithChild("<DoorRequest>"), "", {"1"}),

    // Positions: whitespace, comments, processing instructions, CDATA and text between the
    // children take none; the element names are never looked at.
    Read("PositionsCountElementsOnly",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!-- from the PMS -->\n"
         "<Anything type=\"IssueCard\">\n"
         "  <x>Q1</x> <!-- position 0 -->\n"
         "  <?pms hint?>\n"
         "  <x>R001</x>stray text<x>01</x><![CDATA[more]]>\n"
         "\t<y>02</y>\r\n"
         "  <z>03</z>\n"
         "  <z>王五</z><z>2008-05-01</z><z>14:00:00</z><z>2008-05-03</z><z>12:00:00</z><z>0</z>\n"
         "</Anything>",
         "IssueCard",
         {"Q1", "R001", "01", "02", "03", "王五", "2008-05-01", "14:00:00", "2008-05-03",
          "12:00:00", "0"}),
    Read("NoChildren", R"(<DoorRequest type="ReadCard"/>)", "ReadCard", {}),

    // Values: the decoded text content, untrimmed.
    Value("PredefinedEntities", "&lt;&amp;&gt;&quot;&apos;", "<&>\"'"),
    Value("CharacterReferences", "&#65;&#x42;&#x5f20;&#19977;", "AB张三"),
    Value("BlanksAroundKept", " 李 四 ", " 李 四 "),
    Value("OneBlank", " ", " "),
    Value("OnlyControlBlanks", "\t\n", "\t\n"),
    Value("Empty", "", ""),
    Value("CdataAsWritten", "<![CDATA[<b>&amp;</b>]]>", "<b>&amp;</b>"),
    Value("CommentDropped", "张<!-- note -->三", "张三"),
    Value("NestedElementsText", "a<i>b</i>c", "abc"),
    Value("DecodedRoomCode", "&#x31;0&lt;1 ", "10<1 "),

    // A request cannot declare entities: the document type is skipped, so an entity it
    // declares is not expanded and no file it names is read; its reference stays as written,
    // and it cannot choose the operation either.
    Read("DeclaredEntitiesStayAsWritten",
         kDoctype + R"(<DoorRequest type="IssueCard"><f>&guest;&secret;</f></DoorRequest>)",
         "IssueCard", {"&guest;&secret;"}),
    Read("DeclaredEntityIsNoType", kDoctype + R"(<DoorRequest type="&kind;"/>)", "&kind;", {}),

    // References to no character end the request; every other reference decodes.
    NoCharacter("ReferenceToHighSurrogate", "&#xD800;"),
    NoCharacter("ReferenceToLowSurrogate", "&#xDFFF;"),
    NoCharacter("DecimalReferenceToSurrogate", "&#55296;"),
    NoCharacter("ReferencesToSurrogatePair", "a&#xDBFF;&#xDC00;b"),
    NoCharacter("ReferenceToFFFE", "&#xFFFE;"),
    NoCharacter("ReferenceToFFFF", "&#xFFFF;"),
    NoCharacter("DecimalReferenceToFFFF", "&#65535;"),
    NoCharacter("ReferencePastUnicode", "&#x110000;"),
    NoCharacter("ReferenceFarPastUnicode", "&#x100000041;"),
    NoCharacter("DecimalReferenceFarPastUnicode", "&#99999999999;"),
    NoCharacter("ReferenceToZero", "&#0;"),
    NoCharacter("ReferenceToZeroInside", "x&#0;y"),
    NoCharacter("HexReferenceToZero", "&#x0000;"),
    Refused("ReferenceToSurrogateInType", Request("x", "Read&#xD800;Card")),
    Refused("ReferenceToFFFEInType", R"(<r type="ReadCard&#xFFFE;"/>)"),
    Refused("ReferenceToFFFEDeepInside", "<r type=\"ReadCard\"><a/><f><g>&#xFFFE;</g></f></r>"),
    Value("ReferenceToLastCharacter", "&#x10FFFF;", "\xF4\x8F\xBF\xBF"),
    Value("ReferencesAroundSurrogates", "&#xFFFD;&#xE000;&#xD7FF;",
          "\xEF\xBF\xBD\xEE\x80\x80\xED\x9F\xBF"),
    Value("ReferenceOutsideBasicPlane", "&#x1F600;", "\xF0\x9F\x98\x80"),
    Value("ReferenceToNonCharacterFDD0", "&#xFDD0;", "\xEF\xB7\x90"),
    Value("ReferencesToControls", "&#1;&#x9;", "\x01\t"),
    // What the parser leaves as written is no reference.
    Value("CapitalXIsNoReference", "&#XD800;", "&#XD800;"),
    Value("UnendedIsNoReference", "&#xD800", "&#xD800"),
    Value("DigitlessIsNoReference", "&#x;&#;", "&#x;&#;"),
    Value("EscapedIsNoReference", "&amp;#xD800;", "&#xD800;"),
    Value("CdataIsNoReference", "<![CDATA[&#xD800;]]>", "&#xD800;"),

    // Anything that is not one well-formed root element alone.
    Refused("EmptyText", ""),
    Refused("BlanksOnly", " \r\n\t"),
    Refused("NotXml", "ReadCard"),
    Refused("UnclosedRoot", R"(<r type="ReadCard">)"),
    Refused("MismatchedEndTag", R"(<r type="ReadCard"></s>)"),
    Refused("CommentOnly", "<!-- nothing -->"),
    Refused("DeclarationOnly", R"(<?xml version="1.0" encoding="UTF-8"?>)"),
    Refused("TwoRoots", R"(<r type="ReadCard"/><r type="ReadCard"/>)"),
    Refused("TextBeforeTheRoot", R"(x<r type="ReadCard"/>)"),
    Refused("TextAfterTheRoot", R"(<r type="ReadCard"/>x)"),
    Refused("CdataBesideTheRoot", R"(<r type="ReadCard"/><![CDATA[x]]>)"),
};

class RequestDocumentTest : public testing::TestWithParam<DocumentCase> {};

TEST_P(RequestDocumentTest, ReadsTheTypeAndTheFieldsOrRefusesTheRequest) {
  const DocumentCase& c = GetParam();
  SCOPED_TRACE(c.Request);
  if (c.Refused) {
    EXPECT_THROW(TRequestDocument{c.Request}, ERequestError);
    return;
  }
  const TRequestDocument document(c.Request);
  EXPECT_EQ(document.Type(), c.Type);
  const int count = static_cast<int>(c.Fields.size());
  for (int position = 0; position < count; ++position)
    EXPECT_EQ(document.Field(position), c.Fields[position]) << "position " << position;
  EXPECT_EQ(document.Field(count), std::nullopt) << "position " << count;
}

INSTANTIATE_TEST_SUITE_P(Cases, RequestDocumentTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.Name; });

// A position that must be there names itself when it is not: the request ends with that text.
TEST(RequestDocumentRequiredTest, AMissingPositionEndsTheRequestNamingIt) {
  const TRequestDocument document(R"(<r type="IssueCard"><a>x</a><b/></r>)");
  EXPECT_EQ(document.Required(0), "x");
  EXPECT_EQ(document.Required(1), "");
  for (const int position : {2, 10}) {
    SCOPED_TRACE(position);
    try {
      document.Required(position);
      ADD_FAILURE() << "no error for a missing position";
    } catch (const ERequestError& e) {
      EXPECT_STREQ(e.what(),
                   ("List index out of bounds (" + std::to_string(position) + ")").c_str());
    }
  }
}

// A Boolean text: a number is true when not zero, whatever its form or size; otherwise only
// "True" in any letter case, as written.
TEST(RequestBoolTest, NumbersByZeroAndTrueInAnyLetterCase) {
  struct Case {
    std::string text;
    bool value;
  };
  const Case cases[] = {
      {"1", true},    {"-1", true},     {"true", true},   {"TRUE", true},
      {"tRuE", true}, {"2", true},      {" 1 ", true},    {"0.5", true},
      {"1e3", true},  {"$A", true},     {"0x1", true},    {"99999999999999999999", true},
      {"0", false},   {"no", false},    {"false", false}, {"FALSE", false},
      {"", false},    {"00", false},    {"-0", false},    {"0.0", false},
      {"0e5", false}, {"yes", false},   {"是", false},    {"1a", false},
      {"T", false},   {" true", false}, {"$", false},     {".", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(RequestBool(c.text), c.value);
  }
}

}  // namespace
