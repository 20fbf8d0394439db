#include "serving/FiasLinkSetup.h"

#include "kinds/door/DoorlockKind.h"
#include "net/ClientAddresses.h"
#include "run/ProgramVersion.h"
#include "run/Run.h"
#include "serving/ListenSettings.h"

std::optional<TFiasLinkSetup> FiasLinkSetupFor(TRun& run) {
  if (&run.Row() != &DoorlockKindRow()) return std::nullopt;
  const int encoders = static_cast<int>(run.Devices().size());
  std::optional<TFiasSettings> settings = ReadFiasSettings(run.Settings().FileName, encoders);
  if (!settings) return std::nullopt;
  TFiasLinkSetup setup;
  setup.Settings = std::move(*settings);
  setup.Version = ProgramVersion();
  setup.Log = &run.Log();
  setup.Encoders.Count = encoders;
  setup.Encoders.Submit = [&run](int encoderNo, TDoorlockOperation operation,
                                 std::function<bool()> wanted,
                                 std::function<void(TDoorlockOutcome)> done) {
    DoorlockDevice(*run.Devices().at(static_cast<size_t>(encoderNo - 1)).Device)
        .Submit(std::move(operation), std::move(done), TTakeUp{std::move(wanted), {}});
  };
  const TListenRules rules = ListenRules(run.Settings());
  setup.ListenAddress = rules.Address;
  if (!rules.Allowed.Anyone())
    setup.AllowedPeer = [allowed = rules.Allowed](const std::string& peer) {
      const std::optional<TIpAddress> address = ParseIpAddress(peer);
      return address && allowed.Allows(*address);
    };
  return setup;
}
