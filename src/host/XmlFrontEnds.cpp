#include "host/XmlFrontEnds.h"

#include "frontends/xml/DoorlockXml.h"
#include "kinds/door/DoorlockKind.h"

TXmlService XmlServiceFor(const TKindRow& row, TDevice& device) {
  TXmlService service;
  if (&row == &DoorlockKindRow()) {
    TDoorlockDevice& door = DoorlockDevice(device);
    service.CreateHandler = [&door] { return std::make_unique<TDoorlockXmlHandler>(door.Parts()); };
    service.WriteFailed = FailedWriteRule(TDoorlockXmlHandler::FailedWrites);
    return service;
  }
  service.CreateHandler = [&device] { return device.CreateHandler(); };
  service.WriteFailed = row.WriteFailed;
  return service;
}
