// Tells a service manager how the program stands (systemd's notification socket). Without a
// service manager watching (no NOTIFY_SOCKET), or on a platform without one, nothing happens.
#pragma once

#include <chrono>
#include <string>

// The program serves: the listener is active. `status` is shown as the service's status.
void NotifyServiceReady(const std::string& status);
// The start goes on for up to `more` from now (a driver host loading a maker's library may take
// longer than the service manager allows a whole start).
void NotifyServiceStartExtended(std::chrono::milliseconds more);
// The program is stopping in order.
void NotifyServiceStopping();
// A status text alone, such as why the listener could not start.
void NotifyServiceStatus(const std::string& status);

// Whether a service manager is watching (NOTIFY_SOCKET is set); status and watchdog
// notifications are worth sending only then.
bool ServiceManagerWatching();
// The interval the service manager expects watchdog pings within (WATCHDOG_USEC for this
// process); zero when it expects none.
std::chrono::microseconds ServiceWatchdogInterval();
// One watchdog ping: the program still serves.
void NotifyServiceWatchdog();
