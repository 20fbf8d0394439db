/*
 * Gathers the kinds' rows into one table and looks them up by number or name, and reads and checks
 * a kind's port. The lookups walk the table in list order and return pointers to the rows
 * themselves, not copies.
 */
#include "run/KindRows.h"

#include <stdexcept>
#include <string>

#include "run/KindTable.h"
#include "settings/SysOptionUnit.h"

// Each kind's row, as its folder supplies it.
#define DOORLOCK_KIND_ROW(Name) const TKindRow& Name##KindRow();
// Expands to one declaration per kind, such as DoorlockKindRow(), defined elsewhere.
DOORLOCK_KINDS(DOORLOCK_KIND_ROW)
#undef DOORLOCK_KIND_ROW

const std::vector<const TKindRow*>& KindRows() {
#define DOORLOCK_KIND_ROW(Name) &Name##KindRow(),
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::vector<const TKindRow*> rows = {DOORLOCK_KINDS(DOORLOCK_KIND_ROW)};
#undef DOORLOCK_KIND_ROW
  return rows;
}

const TKindRow* KindRow(int32_t kind) {
  for (const TKindRow* row : KindRows())
    if (row->Kind == kind) return row;
  return nullptr;
}

const TKindRow* KindRowNamed(std::string_view name) {
  // The number must match as text: "1" finds kind 1, "01" does not.
  for (const TKindRow* row : KindRows())
    if (name == row->Name || name == std::to_string(row->Kind)) return row;
  return nullptr;
}

int KindPort(const TKindRow& row, const TSysOption& settings) {
  return settings.Port(row.Port);
}

void CheckKindPort(const TKindRow& row, const TSysOption& settings) {
  const int port = KindPort(row, settings);
  if (port >= 1 && port <= 65535) return;
  throw std::runtime_error("Option.ini [SysOption] " + std::string(row.Port.Name) + "=" +
                           std::to_string(port) + ": not a port number (1 to 65535)");
}
