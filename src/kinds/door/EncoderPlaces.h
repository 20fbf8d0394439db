// The further encoders of a door-lock run: each a section [Encoder2], [Encoder3], ... of
// Option.ini with its listening port (PortNo), its folder (Folder: its library and the files
// that library reads, relative to the installation or absolute; the section's name when
// absent) and its lock options (PortName, Loss).
#pragma once

#include <string>
#include <vector>

#include "protocol/Device.h"

// The further encoders of `settingsFile` in the order of their numbers, beside the first on
// `firstPort` in the installation folder `directory` (with its separator). Raises
// std::runtime_error naming the section and key for a port that is no port or another
// encoder's, a folder that does not exist or is another encoder's, and for [Encoder1].
std::vector<TDevicePlace> FurtherEncoders(const std::string& settingsFile,
                                          const std::string& directory, int firstPort);
