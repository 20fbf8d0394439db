/*
 * Sends a simulator's notice to both log and console, or nothing when the line is empty.
 */
#include "device/SimulatedDevice.h"

#include <iostream>

#include "log/LogFileUnit.h"

void AnnounceSimulatedDevice(const std::string& line, const TLogFile* log) {
  if (line.empty()) return;
  LogLine(log, line);
  std::cout << line << std::endl;
}
