#include "host/RequestDispatch.h"

#include "doorlock/DoorlockMessageHandlerUnit.h"
#include "log/LogFileUnit.h"

TRequestDispatch DispatchForKind(int kind) {
  TRequestDispatch dispatch;
  switch (kind) {
    case 1:
      dispatch.CreateHandler = [] { return std::make_unique<TDoorlockMessageHandler>(); };
      dispatch.KeepOpen = [] { return KeepConnectionOpen.load(); };
      // A response the client never took: its error text, as the handler logs a failed write.
      dispatch.WriteFailed = [](const std::string& text) { LogLine(text); };
      break;
    case 2:  // police guest registration
    case 3:  // member card
    case 4:  // hand tag: always closed after a request
      dispatch.CreateHandler = [] { return std::unique_ptr<TMessageHandler>(); };
      dispatch.KeepOpen = [] { return false; };
      break;
  }
  return dispatch;
}
