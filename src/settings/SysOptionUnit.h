// The host's system settings, sections "SysOption" and "DoorlockOption" of Option.ini.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// A listening port's key in [SysOption] ("HandPortNo") and the port where the key is absent
// or holds no number.
struct TPortKey {
  const char* Name = "";
  int Default = 0;
};

class TSysOption {
 public:
  // Keeps the settings file path; reads nothing. Load reads and Save writes the listening
  // ports of the file's own keys (DoorlockPortNo, HandPortNo, PolicePortNo, MemberPortNo,
  // ScanPortNo, in that order) and of any further key in `ports` (a kind's).
  explicit TSysOption(std::string FileName, std::vector<TPortKey> ports = {});

  // Reads every key, with its default where absent or unreadable. The default password is
  // the installation's, from Install.ini beside the settings file. Never fails.
  void Load();
  // Writes every key in order, the password in hash form. Raises EWriteError.
  void Save();

  // Whether the password is still the installation's default: the file read held none and no
  // save has stored one since. Safe to ask from any thread.
  bool UsesDefaultPassword() const;

  // The listening port of `key` as loaded or set; the key's default when it is none of the
  // settings' ports.
  int Port(const TPortKey& key) const;
  // Sets the listening port of `key`, which becomes one of the ports Save writes.
  void SetPort(const TPortKey& key, int port);

  bool UseNativeDoorlockDb = false;
  bool SaveDoorlockRecord = false;
  std::string FileName;
  std::string Password;  // stored form: an argon2id hash, or a clear text from a hand edit
  int DelayMinutes = 0;
  int DelayMinutes2 = 0;
  bool WriteLog = true;
  // A new log file each day, named after the day of its entries; false: one file named after
  // the start day.
  bool NewLogEachDay = false;
  // Log files of a day more than this many days back are deleted; 0 or less: kept for ever.
  int KeepLogDays = 0;
  // Seconds a request may wait for the device before it is answered as failed without it;
  // 0 or less: no limit.
  int QueueTimeout = 15;
  // Seconds the device worker may stay on one task (a card under way) before the service
  // manager's watchdog stops hearing from the program.
  int WatchdogBusySeconds = 120;
  // The local address the listener listens on; empty: every IPv4 and IPv6 address.
  std::string ListenAddress;
  // The addresses and networks that may connect, comma-separated; empty: anyone.
  std::string AllowedClients;
  // Seconds a request may take from its first byte to its 0 byte before its connection ends;
  // 0 or less: no limit.
  int RequestIdleSeconds = 30;
  // Connections one client address may hold at once; its oldest idle one is closed for a
  // new one, which is refused when none is idle. 0 or less: no limit.
  int MaxConnectionsPerClient = 64;
  // [Driver]: where the driver library runs. Process (Host=process, the default): in a driver
  // host process of its own, which a hang or crash in the library ends without harm to the
  // service; Inline (Host=inline): in the server itself.
  enum class TDriverHost { Process, Inline };
  TDriverHost DriverHost = TDriverHost::Process;
  // [Driver] CallTimeout: the longest one library call may take, in milliseconds (the key
  // holds seconds, fractions allowed); a value that is no positive number gives the default.
  int DriverCallTimeoutMs = 15000;
  // [Driver] StartSeconds: the longest a host under wine may take to load its library, in
  // milliseconds (the key holds seconds, fractions allowed; never less than CallTimeout when
  // used): a cold wine prefix is made first, and a slow machine, or one that runs 32-bit code
  // only by emulation, takes longer. 0 when the key holds no positive number of seconds
  // (CheckDriverStartSeconds refuses it).
  int DriverStartTimeoutMs = 60000;
  // [Driver] StartSeconds as written, for the message that refuses it.
  std::string DriverStartSeconds;
  // [Driver] CodePage: the code page of the library's texts ("GBK"); empty: the system's.
  std::string DriverCodePage;
  bool AutoReadDoorCard = false;
  std::string PmsServer = "127.0.0.1";
  int PmsServerPort = 9873;

 private:
  // The listening ports, by key in [SysOption], in the order they were named.
  struct TPort {
    std::string Key;
    int Default = 0;
    int Value = 0;
  };
  std::vector<TPort> Ports_;
  // The place in Ports_ of the port of the key `name` (letter case aside); Ports_.size() when
  // there is none.
  std::size_t PortIndex(const char* name) const;
  // Read and written atomically (UsesDefaultPassword and the loads and saves).
  alignas(std::atomic_ref<bool>::required_alignment) bool DefaultPassword_ = false;
  void SetDefaultPassword(bool inUse);
};

// Raises std::runtime_error naming both keys when, with the library in a driver host, one
// library call may take as long as the device may stay on one request before the service
// manager's watchdog restarts the whole service ([Driver] CallTimeout not less than
// [SysOption] WatchdogBusySeconds): one hung call would then cut off every device.
void CheckCallTimeoutWithinWatchdog(const TSysOption& settings);

// Raises std::runtime_error naming the key when, with the library in a driver host,
// [Driver] StartSeconds holds no positive number of seconds (up to a day), or, written in the
// file, is not less than [SysOption] WatchdogBusySeconds (both keys named).
void CheckDriverStartSeconds(const TSysOption& settings);

// The longest a device's driver may take to start: its host loading the library, then the
// device's set-up call; zero with the library in the server (nothing is timed there).
std::chrono::milliseconds DeviceStartAllowance(const TSysOption& settings);
