#include "device/SimulatedDevice.h"

#include <iostream>

#include "log/LogFileUnit.h"

void AnnounceSimulatedDevice(const std::string& line) {
  if (line.empty()) return;
  LogLine(line);
  std::cout << line << std::endl;
}
