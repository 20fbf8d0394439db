// The XML front end of a run: one listener on each device's port, each handing its requests
// to the kind's XML adapter over that device, its requests counted in the device's status.
#include <algorithm>
#include <stdexcept>

#include "frontends/xml/XmlKinds.h"
#include "frontends/xml/XmlListener.h"
#include "run/Run.h"
#include "service/ServiceStatus.h"
#include "serving/FrontEnd.h"
#include "serving/ListenerControl.h"

namespace {

// Binds the devices' ports, then serves, stops and reports on the listeners by position. Listener
// i belongs to device i of the run, so the run's device list must keep its order and size from
// Bind on.
class TXmlPorts : public TFrontEnd {
 public:
  // Both are kept as references, so the run and the rules must outlive this object.
  TXmlPorts(TRun& run, const TListenRules& rules) : Run_(run), Rules_(rules) {}

  void Bind() override {
    const TKindRow& row = Run_.Row();
    const TSysOption& settings = Run_.Settings();
    std::vector<TListener> listeners;
    for (const TRun::TRunDevice& device : Run_.Devices()) {
      const int port = Run_.Port(device);
      TListener listener;
      listener.Status = KindServiceStatus(row, *device.Device, settings, port, device.Place.Name);
      // The callbacks share ownership of the status, so it lives as long as either of them can
      // still be called.
      listener.Server = std::make_unique<TXmlListener>(XmlDispatchFor(
          row, *device.Device, settings, &Run_.Log(),
          [status = listener.Status] { status->RequestStarted(); },
          [status = listener.Status](std::optional<TOutcomeResult> result) {
            status->RequestEnded(TServiceStatus::OutcomeOf(result));
          }));
      listener.Server->SetLogLabel(device.Place.Name);
      listener.Server->SetListenRules(Rules_);
      try {
        listener.Server->Bind(port);
      } catch (const std::exception& e) {
        throw std::runtime_error(Named(device, e.what()));
      }
      listeners.push_back(std::move(listener));
    }
    // Reached only with every port bound; a throw above destroys the local listeners and leaves
    // this list as it was.
    Listeners_ = std::move(listeners);
  }

  void Start(const TLineSink& info) override {
    for (std::size_t i = 0; i < Listeners_.size(); ++i) {
      const TRun::TRunDevice& device = Run_.Devices()[i];
      // Several devices: a line for each, naming its port.
      if (Listeners_.size() > 1) info(DeviceLine(Run_.Row(), device.Place, Run_.Port(device)));
      try {
        // A failure ends the loop: listeners before this one stay active until they are stopped,
        // later ones are not activated.
        Listeners_[i].Server->Activate();
      } catch (const std::exception& e) {
        throw std::runtime_error(Named(device, e.what()));
      }
    }
  }

  void BeginStop() override {
    // Asks all of them before Stop waits on the first, so none takes new work while another
    // finishes.
    for (TListener& listener : Listeners_) listener.Server->StopAccepting();
  }

  bool Stop(std::chrono::milliseconds patience) override {
    // One deadline for all: with 3000 ms, a first listener taking 1800 leaves about 1200 for the
    // second, and a spent deadline gives 0. A late listener doesn't end the loop, so the ones
    // after it are deactivated too.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    bool inTime = true;
    for (TListener& listener : Listeners_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (!listener.Server->Deactivate(static_cast<int>(std::max<long long>(0, left.count()))))
        inTime = false;
    }
    return inTime;
  }

  // The server and worker pointers are borrowed: whoever watches must let go of them before the
  // listeners are destroyed.
  std::vector<TServiceMonitor::TWatched> Watched() const override {
    std::vector<TServiceMonitor::TWatched> watched;
    for (std::size_t i = 0; i < Listeners_.size(); ++i)
      watched.push_back(
          {Listeners_[i].Server.get(), &Run_.Devices()[i].Device->Worker(), Listeners_[i].Status});
    return watched;
  }

 private:
  struct TListener {
    std::unique_ptr<TXmlListener> Server;
    std::shared_ptr<TServiceStatus> Status;
  };

  // A further device's error names it.
  static std::string Named(const TRun::TRunDevice& device, const std::string& text) {
    return device.Place.Name.empty() ? text : device.Place.Name + ": " + text;
  }

  TRun& Run_;
  const TListenRules& Rules_;
  std::vector<TListener> Listeners_;
};

}  // namespace

const TFrontEndRow& XmlFrontEndRow() {
  // Built at the first call and kept until the program ends, so the reference stays valid; the
  // lambda makes a new, still unbound object each time.
  static const TFrontEndRow row{
      "xml", [](const TFrontEndNeeds& needs) {
        return std::unique_ptr<TFrontEnd>(std::make_unique<TXmlPorts>(needs.Run, needs.Rules));
      }};
  return row;
}
