// The further encoders of a door-lock run: each a section [Encoder2], [Encoder3], ... of
// Option.ini with its listening port (PortNo), its folder (Folder: its library and the files
// that library reads, relative to the installation or absolute; the section's name when
// absent) and its lock options (PortName, Loss).
#pragma once

#include <string>
#include <vector>

#include "protocol/Device.h"

// The highest number of an encoder's section, [Encoder9999].
constexpr int kLastEncoderNumber = 9999;

// The further encoders of `settingsFile` in the order of their numbers, beside the first on
// `firstPort` in the installation folder `directory` (with its separator). Raises
// std::runtime_error naming the section and key for a port that is no port or another
// encoder's; a folder that does not exist, is another encoder's or the program's own (the
// installation folder, a folder the program ships); [Encoder1]; one number in two sections
// ([Encoder2], [Encoder02]); a section named for an encoder that is none ([Encoder 2]) or
// past the last.
std::vector<TDevicePlace> FurtherEncoders(const std::string& settingsFile,
                                          const std::string& directory, int firstPort);
