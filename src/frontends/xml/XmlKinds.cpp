/*
 * Maps a kind's name to the XML front end that serves it and assembles what a listener needs to
 * dispatch requests. XmlServiceFor searches a fixed table and calls the matching row's factory,
 * which hands the front end a submit function for the device; XmlDispatchFor adds the failed-write
 * rule, the log and the two callbacks.
 */
#include "frontends/xml/XmlKinds.h"

#include <string_view>

#include "frontends/xml/DoorlockXml.h"
#include "frontends/xml/HandXml.h"
#include "frontends/xml/MemberXml.h"
#include "frontends/xml/PoliceXml.h"
#include "frontends/xml/ResponseFraming.h"

namespace {

// One kind the XML front end serves: the kind's name in its row, and its adapter over a device.
struct TXmlKindRow {
  std::string_view Kind;
  std::unique_ptr<TXmlKindService> (*Create)(TDevice& device, const TSysOption& settings,
                                             const TLogFile* log);
};

// The lambdas capture nothing, which lets them convert to the plain function pointer in Create;
// only the door's factory uses the settings.
const TXmlKindRow kXmlKinds[] = {
    {"door",
     [](TDevice& device, const TSysOption& settings,
        const TLogFile* log) -> std::unique_ptr<TXmlKindService> {
       return std::make_unique<TDoorlockXml>(DoorlockSubmitOf(device), settings, log);
     }},
    {"hand",
     [](TDevice& device, const TSysOption&,
        const TLogFile* log) -> std::unique_ptr<TXmlKindService> {
       return std::make_unique<THandXml>(HandSubmitOf(device), log);
     }},
    {"member",
     [](TDevice& device, const TSysOption&,
        const TLogFile* log) -> std::unique_ptr<TXmlKindService> {
       return std::make_unique<TMemberXml>(MemberSubmitOf(device), log);
     }},
    {"police",
     [](TDevice& device, const TSysOption&,
        const TLogFile* log) -> std::unique_ptr<TXmlKindService> {
       return std::make_unique<TPoliceXml>(PoliceSubmitOf(device), log);
     }},
};

}  // namespace

std::unique_ptr<TXmlKindService> XmlServiceFor(const TKindRow& row, TDevice& device,
                                               const TSysOption& settings, const TLogFile* log) {
  // Names are compared exactly, so a row named "Door" would find no entry.
  for (const TXmlKindRow& kind : kXmlKinds)
    if (kind.Kind == row.Name) return kind.Create(device, settings, log);
  return nullptr;
}

TRequestDispatch XmlDispatchFor(const TKindRow& row, TDevice& device, const TSysOption& settings,
                                const TLogFile* log, std::function<void()> started,
                                std::function<void(std::optional<TOutcomeResult>)> ended) {
  TRequestDispatch dispatch;
  dispatch.Service = XmlServiceFor(row, device, settings, log);
  // Without a front end there is no rule to ask for, and WriteFailed stays empty.
  if (dispatch.Service)
    dispatch.WriteFailed = FailedWriteRule(dispatch.Service->FailedWrites(), log);
  dispatch.Log = log;
  dispatch.Started = std::move(started);
  dispatch.Ended = std::move(ended);
  return dispatch;
}
