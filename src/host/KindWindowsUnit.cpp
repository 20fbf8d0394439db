#include "host/KindWindowsUnit.h"

#include "host/KindRows.h"

TKindWindows KindWindows(int32_t kind) {
  TKindWindows windows;
  const TKindRow* row = KindRow(kind);
  if (row == nullptr || !row->HasDriver()) return windows;
  windows.ShowOptions = row->ShowOptions;
  windows.ShowTest = row->Test;
  return windows;
}
