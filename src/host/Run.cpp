/*
 * Owns the parts of one run and their order. Settings load first because the log and the device
 * needs are built from them; the store and then the device follow, and the destructor takes them
 * down.
 */
#include "host/Run.h"

#include "settings/AppPaths.h"

TRun::TRun(const TKindRow& row, TRunSetup setup) : Row_(row), Setup_(std::move(setup)) {
  if (Setup_.SettingsFile.empty()) Setup_.SettingsFile = JoinPath(Setup_.Directory, "Option.ini");
  Settings_ = std::make_unique<TSysOption>(Setup_.SettingsFile);
  Settings_->Load();
  Log_ = std::make_unique<TLogFile>(
      Setup_.Directory, [settings = Settings_.get()] { return settings->WriteLog; }, Setup_.Clock,
      TLogFile::TNotice{}, TLogDays{Settings_->NewLogEachDay, Settings_->KeepLogDays});
  // The global log is restored in the destructor, so overlapping runs must end in reverse order.
  PreviousLog_ = LogFile;
  LogFile = Log_.get();
  Store_ = TDoorlockRecordManager::Create(Setup_.Directory, Setup_.SettingsFile);
  TDeviceNeeds needs;
  needs.Directory = Setup_.Directory;
  needs.SettingsFile = Setup_.SettingsFile;
  needs.Settings = Settings_.get();
  needs.Store = Store_.get();
  needs.Clock = Setup_.Clock;
  Device_ = Row_.CreateDevice(needs);
  Device_->Worker().Post([store = Store_.get()] { store->Connect(); }, {});
}

TRun::~TRun() {
  Device_->Uninstall();
  // The store is released through the same worker that connected it, while the device still
  // exists.
  Device_->Worker().Run([this] { Store_.reset(); });
  Device_.reset();
  LogFile = PreviousLog_;
  Log_.reset();
  // Settings go after the log, whose WriteLog callback points into them.
  Settings_.reset();
}

void TRun::InstallDriver() {
  Device_->Install();
}
