/*
 * Builds, starts and takes down one run of an interface kind. The constructor loads the settings,
 * opens the log, creates the shared parts and then the first device, each step using those before
 * it. InstallDriver adds the further devices on its first call and installs the drivers. The
 * destructor goes the other way, because devices and shared parts hold plain pointers to the log
 * and the settings.
 */
#include "run/Run.h"

#include <exception>
#include <stdexcept>

#include "settings/AppPaths.h"

TRun::TRun(const TKindRow& row, TRunSetup setup) : Row_(row), Setup_(std::move(setup)) {
  if (Setup_.SettingsFile.empty()) Setup_.SettingsFile = JoinPath(Setup_.Directory, "Option.ini");
  Settings_ = std::make_unique<TSysOption>(Setup_.SettingsFile, std::vector<TPortKey>{Row_.Port});
  Settings_->Load();
  // The log asks for WriteLog through a raw pointer to the settings, so they must outlive it.
  Log_ = std::make_unique<TLogFile>(
      Setup_.Directory, [settings = Settings_.get()] { return settings->WriteLog; }, Setup_.Clock,
      TLogFile::TNotice{}, TLogDays{Settings_->NewLogEachDay, Settings_->KeepLogDays});
  if (Row_.CreateRunParts)
    Shared_ = Row_.CreateRunParts(Setup_.Directory, Setup_.SettingsFile, Log_.get());
  TDevicePlace first;
  first.Directory = Setup_.Directory;
  AddDevice(std::move(first));
  // Posted without waiting: the constructor can return before Connect has run.
  if (Shared_) Device().Worker().Post([shared = Shared_.get()] { shared->Connect(); }, {});
}

TRun::~TRun() {
  for (TRunDevice& device : Devices_) device.Device->Uninstall();
  // The further devices' workers end after their queued tasks, before the shared parts go.
  while (Devices_.size() > 1) Devices_.pop_back();
  // Run blocks until the parts are destroyed, so the first device's worker must still exist here.
  if (Shared_) Device().Worker().Run([this] { Shared_.reset(); });
  Devices_.clear();
  Log_.reset();
  Settings_.reset();
}

int TRun::Port(const TRunDevice& device) const {
  // The first device's Place.Port stays 0; its port is read from the settings at each call.
  return device.Place.Number == 1 ? Settings_->Port(Row_.Port) : device.Place.Port;
}

void TRun::AddDevice(TDevicePlace place) {
  TDeviceNeeds needs;
  needs.Directory = place.Directory;
  needs.Number = place.Number;
  needs.Name = place.Name;
  needs.OptionsSection = place.OptionsSection;
  needs.SettingsFile = Setup_.SettingsFile;
  needs.Settings = Settings_.get();
  needs.Shared = Shared_.get();
  needs.Clock = Setup_.Clock;
  needs.Log = Log_.get();
  std::unique_ptr<TDevice> device = Row_.CreateDevice(needs);
  // A further device's lines in the log say whose they are.
  if (!place.Name.empty())
    device->Worker().Post([name = place.Name] { SetThreadLogLabel(name); }, {});
  Devices_.push_back({std::move(place), std::move(device)});
}

void TRun::PlaceDevices() {
  if (Placed_) return;
  // Set before the rows are asked, so a repeated InstallDriver adds no device twice, even after an
  // error here.
  Placed_ = true;
  if (!Row_.FurtherDevices) return;
  for (TDevicePlace& place :
       Row_.FurtherDevices(Setup_.SettingsFile, Setup_.Directory, Port(Devices_.front())))
    AddDevice(std::move(place));
}

void TRun::InstallDriver(const std::function<void()>& starting) {
  PlaceDevices();
  if (starting) starting();
  // An error of the first device leaves unchanged and stops the rest; a further device's gets its
  // settings section in front.
  Device().Install();
  for (std::size_t i = 1; i < Devices_.size(); ++i) {
    try {
      if (starting) starting();
      Devices_[i].Device->Install();
    } catch (const std::exception& e) {
      throw std::runtime_error("Option.ini [" + Devices_[i].Place.OptionsSection +
                               "]: " + e.what());
    }
  }
}
