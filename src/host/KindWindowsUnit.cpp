#include "host/KindWindowsUnit.h"

#include "doorlock/DoorlockTestFormUnit.h"
#include "driver/BaseDoorlockUnit.h"

TKindWindows KindWindows(int32_t kind) {
  TKindWindows windows;
  switch (kind) {
    case 1:
      if (DoorlockDriver == nullptr) break;
      windows.ShowOptions = [] { DoorlockDriver->ShowOptions(); };
      windows.ShowTest = ShowDoorlockTestForm;
      break;
  }
  return windows;
}
