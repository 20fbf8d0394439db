#include "host/RequestDispatch.h"

#include "host/KindRows.h"

TRequestDispatch DispatchForKind(int kind, std::shared_ptr<TServiceStatus> status) {
  TRequestDispatch dispatch;
  if (const TKindRow* row = KindRow(kind)) {
    dispatch.CreateHandler = row->CreateHandler;
    if (status && row->CreateHandler)
      dispatch.CreateHandler = [create = row->CreateHandler, status] {
        return status->Counted(create());
      };
    dispatch.KeepOpen = row->KeepOpen;
    dispatch.WriteFailed = row->WriteFailed;
  }
  return dispatch;
}
