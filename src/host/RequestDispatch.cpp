#include "host/RequestDispatch.h"

#include "host/KindRows.h"

TRequestDispatch DispatchForKind(int kind) {
  TRequestDispatch dispatch;
  if (const TKindRow* row = KindRow(kind)) {
    dispatch.CreateHandler = row->CreateHandler;
    dispatch.KeepOpen = row->KeepOpen;
  }
  return dispatch;
}
