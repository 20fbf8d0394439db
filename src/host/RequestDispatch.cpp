/*
 * Fills the pipeline's table from the kind's service; a kind without one leaves both Service and
 * WriteFailed empty.
 */
#include "host/RequestDispatch.h"

#include "frontends/xml/ResponseFraming.h"
#include "host/XmlFrontEnds.h"

TRequestDispatch DispatchFor(const TKindRow& row, TDevice& device,
                             std::shared_ptr<TServiceStatus> status) {
  TRequestDispatch dispatch;
  dispatch.Service = XmlServiceFor(row, device);
  if (dispatch.Service) dispatch.WriteFailed = FailedWriteRule(dispatch.Service->FailedWrites());
  if (status) {
    // Both hooks hold the shared pointer by value, so the status lives as long as the table.
    dispatch.Started = [status] { status->RequestStarted(); };
    dispatch.Ended = [status](std::optional<TOutcomeResult> result) {
      status->RequestEnded(TServiceStatus::OutcomeOf(result));
    };
  }
  return dispatch;
}
