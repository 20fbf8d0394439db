/*
 * Gathers the rows supplied by the kinds' own units into one table, and finds a row or its
 * listening port there.
 */
#include "host/KindRows.h"

#include <stdexcept>
#include <string>

#include "kinds/door/DoorlockKind.h"
#include "kinds/hand/HandKind.h"
#include "kinds/member/MemberKind.h"
#include "kinds/police/PoliceKind.h"
#include "settings/SysOptionUnit.h"

const std::vector<const TKindRow*>& KindRows() {
  // Built once, on the first call; it holds the addresses of the kinds' own rows, not copies, so
  // callers may compare rows by address.
  static const std::vector<const TKindRow*> rows = {
      &DoorlockKindRow(),
      &PoliceKindRow(),
      &MemberKindRow(),
      &HandKindRow(),
  };
  return rows;
}

const TKindRow* KindRow(int32_t kind) {
  for (const TKindRow* row : KindRows())
    if (row->Kind == kind) return row;
  return nullptr;
}

const TKindRow* KindRowNamed(std::string_view name) {
  // Numbers are compared as text: "2" finds kind 2, "02" does not.
  for (const TKindRow* row : KindRows())
    if (name == row->Name || name == std::to_string(row->Kind)) return row;
  return nullptr;
}

int KindPort(const TKindRow& row, const TSysOption& settings) {
  // The row holds a pointer to the settings member with its port, so no switch over kinds is
  // needed.
  return settings.*row.PortSetting;
}

void CheckKindPort(const TKindRow& row, const TSysOption& settings) {
  const int port = KindPort(row, settings);
  if (port >= 1 && port <= 65535) return;
  throw std::runtime_error("Option.ini [SysOption] " + PortKeyName(row.PortSetting) + "=" +
                           std::to_string(port) + ": not a port number (1 to 65535)");
}
