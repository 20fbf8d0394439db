#include "host/RequestDispatch.h"

#include "host/XmlFrontEnds.h"

TRequestDispatch DispatchFor(const TKindRow& row, TDevice& device,
                             std::shared_ptr<TServiceStatus> status) {
  TXmlService service = XmlServiceFor(row, device);
  TRequestDispatch dispatch;
  dispatch.CreateHandler = service.CreateHandler;
  if (status && service.CreateHandler)
    dispatch.CreateHandler = [create = service.CreateHandler, status] {
      return status->Counted(create());
    };
  dispatch.KeepOpen = [&device] { return device.KeepOpen(); };
  dispatch.WriteFailed = std::move(service.WriteFailed);
  return dispatch;
}
