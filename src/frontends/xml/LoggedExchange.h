// The lines of one request served with every step in the log, as the door lock and the hand
// tag serve theirs: the request and the start of the operation as its turn comes, the answer
// and the end once the operation came to its outcome.
#pragma once

#include <functional>
#include <string>

#include "frontends/xml/XmlKindService.h"

class TLogFile;
class TRequestDocument;

// "收到消息: \r\n" + the request, then "执行操作->", in `log`.
void LogExchangeStart(const TLogFile* log, const std::string& request);
// "返回数据:" + the answer, then "完成一次操作", in `log`.
void LogExchangeEnd(const TLogFile* log, const std::string& answer);

// The turn of a request that holds no operation for the device, written to `log` as it always was:
// "收到消息: \r\n" + the request; the document read (one that is none ends the request here);
// "执行操作->"; `read` asked for the operation of the document and its type (an error it raises
// ends the request here, with what it logged); a type the kind does not know gets its
// `emptyAnswer` logged as the exchange's end and not written. A request that ended is not
// answered and its connection closes; otherwise the connection stays open by `keepOpen`.
TXmlReply UnreadExchange(
    const TLogFile* log, const std::string& request,
    const std::function<void(const TRequestDocument&, const std::string& type)>& read,
    const std::string& emptyAnswer, const std::function<bool()>& keepOpen);
