#include "settings/SysOptionUnit.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <iterator>
#include <stdexcept>

#include "settings/AppPaths.h"
#include "settings/IniFileUnit.h"
#include "settings/PasswordHash.h"
#include "text/StringUtils.h"

namespace {

const std::string kSysSection = "SysOption";
const std::string kDoorlockSection = "DoorlockOption";
const std::string kDriverSection = "Driver";

// [Driver] CallTimeout or StartSeconds in milliseconds: seconds, fractions allowed, up to a
// day; `fallback` for anything else.
int SecondsToMs(const std::string& text, int fallback) {
  // from_chars: a decimal point whatever the locale.
  double seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size() || !(seconds > 0) || seconds > 86400)
    return fallback;
  return std::max(1, static_cast<int>(std::lround(seconds * 1000)));
}

// The installation's default administrator password: the Password of [SysOption] in
// Install.ini beside the settings file. Empty (no password set) when there is none.
std::string InstallationPassword(const std::string& settingsFile) {
  return TIniFile(JoinPath(DirectoryOf(settingsFile), "Install.ini"))
      .ReadString(kSysSection, "Password", "");
}

// The listening ports' keys of the settings file, in the order they are read and written: a
// save writes each of them, the port of a kind not running and the one no kind reads
// (ScanPortNo) included, as installed files hold them.
const TPortKey kFilePorts[] = {
    {"DoorlockPortNo", 8886}, {"HandPortNo", 8886}, {"PolicePortNo", 8885},
    {"MemberPortNo", 8883},   {"ScanPortNo", 8881},
};

// Raises naming the [Driver] key and WatchdogBusySeconds when `ms`, the time the key allows,
// is not less than the time the watchdog lets the device stay on one request; `why` says what
// would happen then.
void CheckWithinWatchdog(const TSysOption& settings, const char* key, int ms, const char* why) {
  const long long busyMs = std::max(1, settings.WatchdogBusySeconds) * 1000LL;
  if (ms < busyMs) return;
  throw std::runtime_error(std::string("Option.ini [Driver] ") + key + "=" +
                           SecondsText(std::chrono::milliseconds(ms)) +
                           ": must be less than [SysOption] WatchdogBusySeconds=" +
                           std::to_string(settings.WatchdogBusySeconds) + " (" + why + ")");
}

}  // namespace

void CheckCallTimeoutWithinWatchdog(const TSysOption& settings) {
  // Inline, no call is timed: the watchdog is the only end of a hung call.
  if (settings.DriverHost != TSysOption::TDriverHost::Process) return;
  CheckWithinWatchdog(
      settings, "CallTimeout", settings.DriverCallTimeoutMs,
      "a library call that hangs would have the whole service restarted before it is given up");
}

void CheckDriverStartSeconds(const TSysOption& settings) {
  if (settings.DriverHost != TSysOption::TDriverHost::Process) return;
  if (settings.DriverStartTimeoutMs <= 0)
    throw std::runtime_error("Option.ini [Driver] StartSeconds=" + settings.DriverStartSeconds +
                             ": must be a positive number of seconds, up to 86400 (fractions "
                             "allowed: 90, 120.5)");
  // A host is started again during the request whose call failed, so its start keeps the
  // device as long as a call would. Only a start allowance written in the file is held to the
  // watchdog: the default one has stood beside any WatchdogBusySeconds since before the key.
  if (settings.DriverStartSeconds.empty()) return;
  CheckWithinWatchdog(settings, "StartSeconds", settings.DriverStartTimeoutMs,
                      "a host started again during a request would have the whole service "
                      "restarted before its library is loaded");
}

std::chrono::milliseconds DeviceStartAllowance(const TSysOption& settings) {
  if (settings.DriverHost != TSysOption::TDriverHost::Process) return {};
  // The host's start (under wine the longer of StartSeconds and CallTimeout), then the
  // device's set-up call.
  const int startMs = std::max(settings.DriverStartTimeoutMs, settings.DriverCallTimeoutMs);
  return std::chrono::milliseconds(static_cast<long long>(startMs) + settings.DriverCallTimeoutMs);
}

TSysOption::TSysOption(std::string FileName, std::vector<TPortKey> ports)
    : FileName(std::move(FileName)) {
  // The file's keys first, then any further one a kind names.
  ports.insert(ports.begin(), std::begin(kFilePorts), std::end(kFilePorts));
  for (const TPortKey& key : ports)
    if (PortIndex(key.Name) == Ports_.size())
      Ports_.push_back({key.Name, key.Default, key.Default});
}

std::size_t TSysOption::PortIndex(const char* name) const {
  std::size_t i = 0;
  while (i < Ports_.size() && !SameText(Ports_[i].Key, name)) ++i;
  return i;
}

int TSysOption::Port(const TPortKey& key) const {
  const std::size_t i = PortIndex(key.Name);
  return i < Ports_.size() ? Ports_[i].Value : key.Default;
}

void TSysOption::SetPort(const TPortKey& key, int value) {
  if (const std::size_t i = PortIndex(key.Name); i < Ports_.size())
    Ports_[i].Value = value;
  else
    Ports_.push_back({key.Name, key.Default, value});
}

bool TSysOption::UsesDefaultPassword() const {
  return std::atomic_ref<bool>(const_cast<bool&>(DefaultPassword_)).load();
}

void TSysOption::SetDefaultPassword(bool inUse) {
  std::atomic_ref<bool>(DefaultPassword_).store(inUse);
}

void TSysOption::Load() {
  const TIniFile ini(FileName);
  SetDefaultPassword(!ini.ValueExists(kSysSection, "Password"));
  if (!UsesDefaultPassword()) {
    Password = ini.ReadString(kSysSection, "Password", "");
    // A blank entry written by hand is a clear password like any other that is not a hash:
    // the empty one. Held as its hash, since an empty stored form means no password is set
    // (nothing would match it); the next save writes that hash.
    if (Password.empty()) Password = HashPassword("");
  } else {
    Password = InstallationPassword(FileName);
  }
  for (TPort& port : Ports_) port.Value = ini.ReadInteger(kSysSection, port.Key, port.Default);
  WriteLog = ini.ReadBool(kSysSection, "WriteLog", true);
  NewLogEachDay = ini.ReadBool(kSysSection, "NewLogEachDay", false);
  KeepLogDays = ini.ReadInteger(kSysSection, "KeepLogDays", 0);
  QueueTimeout = ini.ReadInteger(kSysSection, "QueueTimeout", 15);
  WatchdogBusySeconds = ini.ReadInteger(kSysSection, "WatchdogBusySeconds", 120);
  ListenAddress = ini.ReadString(kSysSection, "ListenAddress", "");
  AllowedClients = ini.ReadString(kSysSection, "AllowedClients", "");
  RequestIdleSeconds = ini.ReadInteger(kSysSection, "RequestIdleSeconds", 30);
  MaxConnectionsPerClient = ini.ReadInteger(kSysSection, "MaxConnectionsPerClient", 64);
  DelayMinutes = ini.ReadInteger(kDoorlockSection, "DelayMinutes", 0);
  DelayMinutes2 = ini.ReadInteger(kDoorlockSection, "DelayMinutes2", 0);
  UseNativeDoorlockDb = ini.ReadBool(kDoorlockSection, "UseNativeDoorlockDb", false);
  SaveDoorlockRecord = ini.ReadBool(kDoorlockSection, "SaveDoorlockRecord", false);
  AutoReadDoorCard = ini.ReadBool(kDoorlockSection, "AutoReadDoorCard", false);
  PmsServer = ini.ReadString(kDoorlockSection, "PmsServer", "127.0.0.1");
  PmsServerPort = ini.ReadInteger(kDoorlockSection, "PmsServerPort", 9873);
  DriverHost = SameText(Trim(ini.ReadString(kDriverSection, "Host", "process")), "inline")
                   ? TDriverHost::Inline
                   : TDriverHost::Process;
  DriverCallTimeoutMs = SecondsToMs(Trim(ini.ReadString(kDriverSection, "CallTimeout", "")), 15000);
  DriverStartSeconds = Trim(ini.ReadString(kDriverSection, "StartSeconds", ""));
  DriverStartTimeoutMs = DriverStartSeconds.empty() ? 60000 : SecondsToMs(DriverStartSeconds, 0);
  DriverCodePage = Trim(ini.ReadString(kDriverSection, "CodePage", ""));
}

void TSysOption::Save() {
  TIniFile ini(FileName);
  // The file only ever holds the hash; a clear password from a hand edit is replaced by it.
  // With no password set there is nothing to store, and the key is left as it is.
  if (!Password.empty()) {
    if (!IsPasswordHash(Password)) Password = HashPassword(Password);
    ini.WriteString(kSysSection, "Password", Password);
    SetDefaultPassword(false);
  }
  for (const TPort& port : Ports_) ini.WriteInteger(kSysSection, port.Key, port.Value);
  ini.WriteBool(kSysSection, "WriteLog", WriteLog);
  ini.WriteInteger(kDoorlockSection, "DelayMinutes", DelayMinutes);
  ini.WriteInteger(kDoorlockSection, "DelayMinutes2", DelayMinutes2);
  ini.WriteBool(kDoorlockSection, "UseNativeDoorlockDb", UseNativeDoorlockDb);
  ini.WriteBool(kDoorlockSection, "SaveDoorlockRecord", SaveDoorlockRecord);
  ini.WriteBool(kDoorlockSection, "AutoReadDoorCard", AutoReadDoorCard);
  ini.WriteString(kDoorlockSection, "PmsServer", PmsServer);
  ini.WriteInteger(kDoorlockSection, "PmsServerPort", PmsServerPort);
}
