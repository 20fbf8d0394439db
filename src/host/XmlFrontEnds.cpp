#include "host/XmlFrontEnds.h"

#include "frontends/xml/DoorlockXml.h"
#include "frontends/xml/HandXml.h"
#include "frontends/xml/MemberXml.h"
#include "frontends/xml/PoliceXml.h"
#include "kinds/door/DoorlockKind.h"
#include "kinds/hand/HandKind.h"
#include "kinds/member/MemberKind.h"
#include "kinds/police/PoliceKind.h"

namespace {

// The service whose handlers are THandlers, each over the parts that `parts()` gives for the
// device as it is at that request.
template <typename THandler, typename TPartsOf>
TXmlService ServiceOf(TPartsOf parts) {
  TXmlService service;
  service.CreateHandler = [parts = std::move(parts)] {
    return std::make_unique<THandler>(parts());
  };
  service.WriteFailed = FailedWriteRule(THandler::FailedWrites);
  return service;
}

}  // namespace

TXmlService XmlServiceFor(const TKindRow& row, TDevice& device) {
  if (&row == &DoorlockKindRow()) {
    TDoorlockDevice& door = DoorlockDevice(device);
    return ServiceOf<TDoorlockXmlHandler>([&door] { return door.Parts(); });
  }
  if (&row == &HandKindRow()) {
    THandDevice& hand = HandDevice(device);
    return ServiceOf<THandXmlHandler>([&hand] { return THandParts{hand.Driver()}; });
  }
  if (&row == &MemberKindRow()) {
    TMemberDevice& member = MemberDevice(device);
    return ServiceOf<TMemberXmlHandler>([&member] { return TMemberParts{member.Driver()}; });
  }
  if (&row == &PoliceKindRow()) {
    TPoliceDevice& police = PoliceDevice(device);
    return ServiceOf<TPoliceXmlHandler>([&police] { return TPoliceParts{police.Driver()}; });
  }
  return {};
}
