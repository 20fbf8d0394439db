/*
 * Takes one request through parsing, its operation and the reply; an exception from parsing or the
 * operation skips every later step.
 */
#include "protocol/LoggedExchange.h"

#include "log/LogFileUnit.h"
#include "protocol/RequestDocument.h"

void ServeLoggedExchange(TConnection& connection, const std::string& request, TFailedWrite rule,
                         const std::function<TLoggedAnswer(const TRequestDocument&,
                                                           const std::string& type)>& operation) {
  LogLine("收到消息: \r\n" + request);
  const TRequestDocument document(request);
  const std::string type = document.Type();
  LogLine("执行操作->");
  const TLoggedAnswer answer = operation(document, type);
  // SendResponse swallows a failed write, so the lines below are logged even then.
  if (answer.Send) SendResponse(connection, answer.Document, rule);
  LogLine("返回数据:" + answer.Document);
  LogLine("完成一次操作");
}
