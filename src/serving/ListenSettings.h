// The listening rules of every front end as [SysOption] of Option.ini gives them: ListenAddress,
// AllowedClients, MaxConnectionsPerClient and RequestIdleSeconds.
#pragma once

#include "net/ListenRules.h"

class TSysOption;

// The rules of the settings. Raises an error naming the key and its value when ListenAddress
// is no IP address or an entry of AllowedClients is no address or network: a listener on
// some other address, or open to anyone, must not start in their place.
TListenRules ListenRules(const TSysOption& settings);
