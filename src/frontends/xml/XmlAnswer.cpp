/*
 * Builds the answer document by string concatenation, passing the head values and the kind's
 * elements through one helper so that escaping applies to both alike.
 */
#include "frontends/xml/XmlAnswer.h"

#include "text/XmlChars.h"

std::string TXmlAnswer::ToXml() const {
  const auto element = [this](const std::string& name, const std::string& value) {
    return "<" + name + ">" + (Escaped ? EscapeXml(value) : value) + "</" + name + ">";
  };
  std::string xml = "<DoorResponse>" + element("RequestID", RequestID) +
                    element("ResultCode", ResultCode) + element("ResultMessage", ResultMessage);
  for (const TElement& e : Elements) xml += element(e.Name, e.Value);
  return xml + "</DoorResponse>";
}
