#include "host/KindRows.h"

#include <string>

#include "doorlock/DoorlockKind.h"
#include "kinds/HandKind.h"
#include "kinds/MemberKind.h"
#include "kinds/PoliceKind.h"
#include "settings/SysOptionUnit.h"

const std::vector<TKindRow*>& KindRows() {
  static const std::vector<TKindRow*> rows = {&DoorlockKindRow(), &PoliceKindRow(),
                                              &MemberKindRow(), &HandKindRow()};
  return rows;
}

TKindRow* KindRow(int32_t kind) {
  for (TKindRow* row : KindRows())
    if (row->Kind == kind) return row;
  return nullptr;
}

TKindRow* KindRowNamed(std::string_view name) {
  for (TKindRow* row : KindRows())
    if (name == row->Name || name == std::to_string(row->Kind)) return row;
  return nullptr;
}

int KindPort(const TKindRow& row) {
  return CurrentSysOption().*row.PortSetting;
}
