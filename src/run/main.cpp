// Program entry: the command line, the run (built in order, taken down in reverse), the main
// window or the headless listener.
#include <QApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "admin/ConsoleSecret.h"
#include "admin/MessageBoxUnit.h"
#include "admin/SetPasswordCommand.h"
#include "log/LogFileUnit.h"
#include "run/CommandLine.h"
#include "run/KindRows.h"
#include "run/ProgramVersion.h"
#include "run/Run.h"
#include "service/ServiceNotify.h"
#include "serving/ListenerControl.h"
#include "settings/AppPaths.h"
#include "settings/SysOptionUnit.h"
#include "windows/MainFormUnit.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

int signalPipe[2] = {-1, -1};

void OnStopSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the run as a closed window does, without the password prompt: a
// signal from the system or a service manager is not a window close. Each signal writes one
// byte to a pipe that the run waits on.
void InstallStopSignals() {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// With windows: a stop signal leaves the event loops (rather than quitting, which asks the
// windows to close), so the password prompt stays out.
void StopEventLoopOnSignal(QApplication& application) {
  if (signalPipe[0] < 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
  QObject::connect(notifier, &QSocketNotifier::activated, &application, [] {
    char byte;
    [[maybe_unused]] const ssize_t n = read(signalPipe[0], &byte, 1);
    QApplication::exit(0);
  });
}

// Headless: blocks until a stop signal has come.
void WaitForStopSignal() {
  char byte;
  while (read(signalPipe[0], &byte, 1) < 0 && errno == EINTR) {
  }
}

// Every connection holds a descriptor: the soft limit (1,024 under a service manager unless
// raised) is raised to the hard one, so that silent connections don't use them up before the
// PMS gets its own. Only a failure is logged, to `log`.
void RaiseDescriptorLimit(const TLogFile* log) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
    LogLine(log,
            "无法提高可打开的文件数上限 (RLIMIT_NOFILE): " + std::string(std::strerror(errno)));
}

}  // namespace
#else
namespace {
void RaiseDescriptorLimit(const TLogFile*) {}
void InstallStopSignals() {}
void StopEventLoopOnSignal(QApplication&) {}
void WaitForStopSignal() {}
}  // namespace
#endif

namespace {

// Without a display: the listener runs until SIGINT or SIGTERM, its lines on standard output
// and its error boxes, headless, on standard error. No window and no window system: nobody
// could see them.
void RunHeadless(TListenerControl& listener) {
  listener.Start();
  WaitForStopSignal();
  listener.Stop();
}

}  // namespace

int main(int argc, char* argv[]) {
  // The command line chooses the interface kind of the run.
  const std::string program = argc > 0 ? argv[0] : "VarnokMFDoorlock";
  TCommandLine commandLine;
  try {
    commandLine = ParseCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  } catch (const EUsageError& e) {
    std::cerr << program << ": " << e.what() << "\n" << UsageText(program);
    return 2;
  }
  if (commandLine.Help) {
    std::cout << UsageText(program);
    return 0;
  }
  if (commandLine.Version) {
    std::cout << "VarnokMFDoorlock " << ProgramVersion() << std::endl;
    return 0;
  }
  const TKindRow& kind = *KindRow(commandLine.Kind);

  const std::string directory = ExecutableDirectory();

  // The administrator password changed without windows; nothing else starts.
  if (commandLine.SetPassword) {
    TSysOption settings(JoinPath(directory, "Option.ini"));
    settings.Load();
    return SetPasswordCommand(settings, std::cin, std::cout, std::cerr, StandardInputIsTerminal());
  }

  // The settings, the day's log, what the kind's devices share (the door lock's record store),
  // the kind's device and its worker.
  TRun run(kind, TRunSetup(directory));
  RaiseDescriptorLimit(&run.Log());

  // The application object, when there is a display to show its windows on.
  const bool headless = IsHeadless();
  InstallStopSignals();
  std::optional<QApplication> application;
  if (!headless) {
    application.emplace(argc, argv);
    StopEventLoopOnSignal(*application);
  }

  // A listening port that is no port, a listening address or allowed client that is no
  // address, a library call or a host's start allowed longer than the watchdog allows a request
  // (or no positive time), further devices' settings or FIAS settings that are wrong, and a
  // port that can't be bound (a second instance on the same port) end the start before any device
  // is opened. Then the kind's driver over its library beside the executable; the door-lock driver
  // opens the encoder port without looking at the result (the driver logs it).
  TListenerControl listener(
      run, [](const std::string& line) { std::cout << line << std::endl; },
      [](const std::string& text) { ShowErrorBox(nullptr, text); });
  try {
    CheckKindPort(kind, run.Settings());
    CheckCallTimeoutWithinWatchdog(run.Settings());
    CheckDriverStartSeconds(run.Settings());
    run.PlaceDevices();
    listener.Bind();
    // A maker's library under wine may take minutes to load on a slow machine
    // ([Driver] StartSeconds): longer than the service manager allows a start.
    run.InstallDriver([allowance = DeviceStartAllowance(run.Settings())] {
      if (allowance.count() > 0 && ServiceManagerWatching())
        NotifyServiceStartExtended(allowance + std::chrono::seconds(30));
    });
  } catch (const std::exception& e) {
    LogLine(&run.Log(), e.what());
    ShowErrorBox(nullptr, e.what());
    return 1;
  }
  // The main window, until it closes; headless, the listener until a stop signal. The run
  // then comes down in reverse: the device's port closed, the driver, the shared parts, the log.
  try {
    if (headless)
      RunHeadless(listener);
    else
      RunMainWindow(*application, run, &listener);
  } catch (const std::exception& e) {
    LogLine(&run.Log(), e.what());
    return 1;
  }
  return 0;
}
