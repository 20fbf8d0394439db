// Where the installation lives: the running executable's directory.
#pragma once

#include <string>

// The running executable's directory, with its trailing separator.
std::string ExecutableDirectory();
