#include "host/RequestDispatch.h"

TRequestDispatch DispatchFor(const TKindRow& row, TDevice& device,
                             std::shared_ptr<TServiceStatus> status) {
  TRequestDispatch dispatch;
  dispatch.CreateHandler = [&device] { return device.CreateHandler(); };
  if (status)
    dispatch.CreateHandler = [&device, status] { return status->Counted(device.CreateHandler()); };
  dispatch.KeepOpen = [&device] { return device.KeepOpen(); };
  dispatch.WriteFailed = row.WriteFailed;
  return dispatch;
}
