#include "frontends/xml/LoggedExchange.h"

#include "frontends/xml/RequestDocument.h"
#include "log/LogFileUnit.h"

void LogExchangeStart(const std::string& request) {
  LogLine("收到消息: \r\n" + request);
  LogLine("执行操作->");
}

void LogExchangeEnd(const std::string& answer) {
  LogLine("返回数据:" + answer);
  LogLine("完成一次操作");
}

TXmlReply UnreadExchange(
    const std::string& request,
    const std::function<void(const TRequestDocument&, const std::string& type)>& read,
    const std::string& emptyAnswer, const std::function<bool()>& keepOpen) {
  TXmlReply reply;
  reply.TakenUp = true;
  try {
    LogLine("收到消息: \r\n" + request);
    const TRequestDocument document(request);
    const std::string type = document.Type();
    LogLine("执行操作->");
    read(document, type);
  } catch (...) {
    // An error of the request as a whole: no answer, no further line.
    reply.Error = true;
    return reply;
  }
  LogExchangeEnd(emptyAnswer);
  reply.KeepOpen = keepOpen && keepOpen();
  return reply;
}
