// The answer document the door lock, the hand tag and the member card share on the XML wire:
// "<DoorResponse><RequestID>..</RequestID><ResultCode>..</ResultCode><ResultMessage>..
// </ResultMessage>", then the kind's own elements in their order, then "</DoorResponse>".
#pragma once

#include <string>
#include <vector>

struct TXmlAnswer {
  // One element of the kind's own, after the message.
  struct TElement {
    std::string Name;
    std::string Value;
  };

  std::string RequestID;
  std::string ResultCode;
  std::string ResultMessage;
  std::vector<TElement> Elements;
  // Whether the values (the head's and the elements') go out with "&", "<" and ">" escaped;
  // written as they are otherwise. Element names are written as they are.
  bool Escaped = true;

  // The document, nothing around it.
  std::string ToXml() const;
};
