// One request served with every step in the log, as the door lock and the hand tag serve
// theirs: the request, the start of the operation, the answer and the end.
#pragma once

#include <functional>
#include <string>

#include "protocol/HandlerContract.h"
#include "protocol/ResponseFraming.h"

class TRequestDocument;

// What an operation hands back: the answer's document, and whether it goes to the client (a
// request of a type the kind does not know is not answered, its empty answer only logged).
struct TLoggedAnswer {
  std::string Document;
  bool Send = true;
};

// Logs "收到消息: \r\n" + the request, reads it (a request that does not parse raises before
// anything more), logs "执行操作->", runs `operation` with the document and its type, writes
// an answer that goes to the client by `rule`, then logs "返回数据:" + the answer and
// "完成一次操作".
void ServeLoggedExchange(TConnection& connection, const std::string& request, TFailedWrite rule,
                         const std::function<TLoggedAnswer(const TRequestDocument&,
                                                           const std::string& type)>& operation);
