// The rows of every interface kind, as their own units supply them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "protocol/KindRow.h"

// Every kind's row, by kind number (door lock, police, member card, hand tag).
const std::vector<TKindRow*>& KindRows();
// The row of a kind number; nullptr for a number without one.
TKindRow* KindRow(int32_t kind);
// The row whose command-line name or kind number ("1".."4") this is; nullptr for none.
TKindRow* KindRowNamed(std::string_view name);
// The listening port of a kind, from the installed settings.
int KindPort(const TKindRow& row);
// Raises an error naming the setting when the kind's port is not a port number (1 to 65535):
// the listener would otherwise bind the number cut to 16 bits, some other port.
void CheckKindPort(const TKindRow& row);
