// The start-up notice of a simulated driver library.
#pragma once

#include <string>

class TLogFile;

// Says that a kind's driver library is a simulator, with the line the library gives: once in
// `log` and once on standard output. Nothing for an empty line (a maker's library).
void AnnounceSimulatedDevice(const std::string& line, const TLogFile* log);
