// The FIAS link of a door-lock run: its setup from the run's settings and encoders.
#pragma once

#include <optional>

#include "frontends/fias/FiasLink.h"
#include "net/ListenRules.h"

class TRun;

// The link's setup: [FIAS], [FIASRooms] and [FIASKeyCoders] of the run's settings file, the
// listening rules `rules` (server role), the program's version and the run's encoders (KC n
// the run's n-th door-lock device). Empty for a run of another kind or without a
// [FIAS] Port. Raises an error naming the section and key for a setting that can't be used.
std::optional<TFiasLinkSetup> FiasLinkSetupFor(TRun& run, const TListenRules& rules);
