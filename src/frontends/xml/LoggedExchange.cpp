/*
 * Writes the log lines that frame a request and makes the reply for one that gives no operation.
 */
#include "frontends/xml/LoggedExchange.h"

#include "frontends/xml/RequestDocument.h"
#include "log/LogFileUnit.h"

void LogExchangeStart(const TLogFile* log, const std::string& request) {
  LogLine(log, "收到消息: \r\n" + request);
  LogLine(log, "执行操作->");
}

void LogExchangeEnd(const TLogFile* log, const std::string& answer) {
  LogLine(log, "返回数据:" + answer);
  LogLine(log, "完成一次操作");
}

TXmlReply UnreadExchange(
    const TLogFile* log, const std::string& request,
    const std::function<void(const TRequestDocument&, const std::string& type)>& read,
    const std::string& emptyAnswer, const std::function<bool()>& keepOpen) {
  TXmlReply reply;
  // Set before anything can raise, so the session reports even a failed request as started and
  // ended.
  reply.TakenUp = true;
  try {
    LogLine(log, "收到消息: \r\n" + request);
    const TRequestDocument document(request);
    const std::string type = document.Type();
    LogLine(log, "执行操作->");
    // A log that stops before "执行操作->" means the document or its type could not be read; one that
    // stops after it means `read` raised.
    read(document, type);
  } catch (...) {
    // An error of the request as a whole: no answer, no further line.
    reply.Error = true;
    return reply;
  }
  LogExchangeEnd(log, emptyAnswer);
  reply.KeepOpen = keepOpen && keepOpen();
  return reply;
}
