/*
 * Picks the XML front end by the kind row and gives it a callback that forwards each operation,
 * with its completion and take-up callbacks, to the device's queue.
 */
#include "host/XmlFrontEnds.h"

#include "frontends/xml/DoorlockXml.h"
#include "frontends/xml/HandXml.h"
#include "frontends/xml/MemberXml.h"
#include "frontends/xml/PoliceXml.h"
#include "kinds/door/DoorlockKind.h"
#include "kinds/hand/HandKind.h"
#include "kinds/member/MemberKind.h"
#include "kinds/police/PoliceKind.h"

// Rows are compared by address, so `row` must be the very object a kind's row function returns; a
// copy with equal fields yields null.
std::unique_ptr<TXmlKindService> XmlServiceFor(const TKindRow& row, TDevice& device) {
  if (&row == &DoorlockKindRow()) {
    // Raises std::bad_cast when the device is not a door-lock device, whatever the row says.
    TDoorlockDevice& door = DoorlockDevice(device);
    // The callback holds only a reference to the device. Parts() returns a temporary copy, but its
    // Settings pointer leads to settings outside that copy; it must not be null here.
    return std::make_unique<TDoorlockXml>(
        [&door](TDoorlockOperation operation, std::function<void(TDoorlockOutcome)> done,
                TTakeUp takeUp) {
          door.Submit(std::move(operation), std::move(done), std::move(takeUp));
        },
        *door.Parts().Settings);
  }
  if (&row == &HandKindRow()) {
    THandDevice& hand = HandDevice(device);
    // Unlike the door's member function, Submit here is a free function taking the device first.
    return std::make_unique<THandXml>([&hand](THandOperation operation,
                                              std::function<void(THandOutcome)> done,
                                              TTakeUp takeUp) {
      Submit(hand, std::move(operation), std::move(done), std::move(takeUp));
    });
  }
  if (&row == &MemberKindRow()) {
    TMemberDevice& member = MemberDevice(device);
    return std::make_unique<TMemberXml>([&member](TMemberOperation operation,
                                                  std::function<void(TMemberOutcome)> done,
                                                  TTakeUp takeUp) {
      Submit(member, std::move(operation), std::move(done), std::move(takeUp));
    });
  }
  if (&row == &PoliceKindRow()) {
    TPoliceDevice& police = PoliceDevice(device);
    return std::make_unique<TPoliceXml>([&police](TPoliceOperation operation,
                                                  std::function<void(TPoliceOutcome)> done,
                                                  TTakeUp takeUp) {
      Submit(police, std::move(operation), std::move(done), std::move(takeUp));
    });
  }
  return nullptr;
}
