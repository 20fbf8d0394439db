/*
 * Gathers what the FIAS link needs from a door-lock run: settings, version, log, encoder access
 * and peer rules. The run must outlive the setup, which keeps a pointer to its log. Call it after
 * PlaceDevices, or only the first encoder is counted.
 */
#include "serving/FiasLinkSetup.h"

#include <string_view>
#include <vector>

#include "kinds/door/DoorlockOperations.h"
#include "net/ClientAddresses.h"
#include "run/ProgramVersion.h"
#include "run/Run.h"

std::optional<TFiasLinkSetup> FiasLinkSetupFor(TRun& run, const TListenRules& rules) {
  // FIAS keys are door-lock keys: the link serves a door-lock run alone.
  if (std::string_view(run.Row().Name) != "door") return std::nullopt;
  const int encoders = static_cast<int>(run.Devices().size());
  std::optional<TFiasSettings> settings = ReadFiasSettings(run.Settings().FileName, encoders);
  if (!settings) return std::nullopt;
  TFiasLinkSetup setup;
  setup.Settings = std::move(*settings);
  setup.Version = ProgramVersion();
  setup.Log = &run.Log();
  setup.Encoders.Count = encoders;
  std::vector<TDoorlockSubmit> submits;
  for (const TRun::TRunDevice& device : run.Devices())
    submits.push_back(DoorlockSubmitOf(*device.Device));
  setup.Encoders.Submit = [submits = std::move(submits)](
                              int encoderNo, TDoorlockOperation operation,
                              std::function<bool()> wanted,
                              std::function<void(TDoorlockOutcome)> done) {
    // Encoder 1 is index 0. Number 0 wraps to a huge index, so at() throws for it just as for a
    // number above the count.
    submits.at(static_cast<size_t>(encoderNo - 1))(std::move(operation), std::move(done),
                                                   TTakeUp{std::move(wanted), {}});
  };
  setup.ListenAddress = rules.Address;
  // The filter is set only when the rules restrict clients. It holds its own copy of the list and
  // refuses a peer whose text doesn't parse as an address.
  if (!rules.Allowed.Anyone())
    setup.AllowedPeer = [allowed = rules.Allowed](const std::string& peer) {
      const std::optional<TIpAddress> address = ParseIpAddress(peer);
      return address && allowed.Allows(*address);
    };
  return setup;
}
