// The table of interface kinds: each kind's row, as its own units supply it, listed once.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "protocol/KindRow.h"

// Every kind's row, by kind number (door lock, police, member card, hand tag).
const std::vector<const TKindRow*>& KindRows();
// The row of a kind number; nullptr for a number without one.
const TKindRow* KindRow(int32_t kind);
// The row whose command-line name or kind number ("1".."4") this is; nullptr for none.
const TKindRow* KindRowNamed(std::string_view name);
// The listening port of a kind in the settings.
int KindPort(const TKindRow& row, const TSysOption& settings);
// Raises an error naming the setting when the kind's port is not a port number (1 to 65535):
// the listener would otherwise bind the number cut to 16 bits, some other port.
void CheckKindPort(const TKindRow& row, const TSysOption& settings);
