// Shared pieces of the driver tests.
#pragma once

#include "LogCapture.h"

namespace drivertest {

// The process-wide log captured in a temporary directory.
using TLogCapture = testsupport::LogCapture;

}  // namespace drivertest
