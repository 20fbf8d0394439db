/*
 * Turns each event into text assignments for systemd's notification socket, all sent through
 * Notify. In a build without DOORLOCK_HAVE_SYSTEMD, sending does nothing and the queries answer
 * false and zero.
 */
#include "service/ServiceNotify.h"

#ifdef DOORLOCK_HAVE_SYSTEMD
#include <systemd/sd-daemon.h>
#endif

#include <cstdint>
#include <cstdlib>

namespace {

// One notification of newline-separated assignments; failures change nothing for the program.
void Notify(const std::string& assignments) {
#ifdef DOORLOCK_HAVE_SYSTEMD
  // The 0 keeps NOTIFY_SOCKET in the environment, which later notifications and
  // ServiceManagerWatching still need.
  sd_notify(0, assignments.c_str());
#else
  (void)assignments;
#endif
}

// A status text on one line, as the notification protocol wants it.
std::string OneLine(std::string text) {
  // A line break would end STATUS and begin another assignment.
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

void NotifyServiceReady(const std::string& status) {
  Notify("READY=1\nSTATUS=" + OneLine(status));
}

void NotifyServiceStartExtended(std::chrono::milliseconds more) {
  // The protocol counts in microseconds: 90 s is sent as 90000000.
  Notify("EXTEND_TIMEOUT_USEC=" +
         std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(more).count()));
}

void NotifyServiceStopping() {
  Notify("STOPPING=1");
}

void NotifyServiceStatus(const std::string& status) {
  Notify("STATUS=" + OneLine(status));
}

bool ServiceManagerWatching() {
#ifdef DOORLOCK_HAVE_SYSTEMD
  const char* socket = std::getenv("NOTIFY_SOCKET");
  return socket != nullptr && *socket != '\0';
#else
  return false;
#endif
}

std::chrono::microseconds ServiceWatchdogInterval() {
#ifdef DOORLOCK_HAVE_SYSTEMD
  uint64_t usec = 0;
  // Zero or a negative error result falls through to the zero interval.
  if (ServiceManagerWatching() && sd_watchdog_enabled(0, &usec) > 0)
    return std::chrono::microseconds(usec);
#endif
  return std::chrono::microseconds(0);
}

void NotifyServiceWatchdog() {
  Notify("WATCHDOG=1");
}
