// One call of the client against a stand-in server: what it prints for answers a server
// should never send.
#include "client/ClientRun.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "AnswerListener.h"

namespace {

using clienttest::Listener;

// The answer is held without its ending zero byte, which the loop adds; out and err are compared
// whole.
struct RunCase {
  const char* name;
  std::string answer;
  std::string out;
  std::string err;
  EClientStatus status;
};

TEST(ClientRun, AnswersThatAreNoDocumentOrCarryControlsArePrintedSafely) {
  // Sets a terminal's title, then clears its screen, if it is printed raw.
  const std::string esc = "\x1B]0;owned\x07\x1B[2J";
  const RunCase cases[] = {
      {"no document", "发卡成功", "发卡成功\n", "doorlock-client: the answer is no XML document\n",
       kClientFailure},
      {"no document with escapes", "x" + esc, "x\\x1B]0;owned\\x07\\x1B[2J\n",
       "doorlock-client: the answer is no XML document\n", kClientFailure},
      {"escape sequence in a value",
       "<DoorResponse><ResultCode>200</ResultCode><ResultMessage>" + esc +
           "</ResultMessage></DoorResponse>",
       "ResultCode: 200\nResultMessage: \\x1B]0;owned\\x07\\x1B[2J\n", "", kClientSuccess},
      {"C1 control, line break and a byte that is no character",
       "<DoorResponse><ResultCode>500</ResultCode><ResultMessage>a\xC2\x9B"
       "1m\nb\xFF\\</ResultMessage></DoorResponse>",
       "ResultCode: 500\nResultMessage: a\\u009B1m\\nb\\xFF\\\\\n", "", kClientFailure},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    Listener listener;
    auto request = listener.ServeOnce(c.answer + std::string(1, '\0'));
    std::istringstream in;
    std::ostringstream out, err;
    const EClientStatus status =
        RunClient({"read", "--port=" + std::to_string(listener.Port())}, in, out, err);
    request.get();
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
    EXPECT_EQ(status, c.status);
  }
}

// An IPv6 host is given as it is written in a URL, in brackets, or bare.
TEST(ClientRun, ReachesAnIpv6HostWithOrWithoutBrackets) {
  for (const char* host : {"[::1]", "::1"}) {
    SCOPED_TRACE(host);
    Listener listener(Listener::Family::kIpv6);
    auto request = listener.ServeOnce("<DoorResponse><ResultCode>200</ResultCode></DoorResponse>" +
                                      std::string(1, '\0'));
    std::istringstream in;
    std::ostringstream out, err;
    // Options are separate words here and --port=N in the test above; both spellings have to work.
    const EClientStatus status = RunClient(
        {"read", "--host", host, "--port", std::to_string(listener.Port())}, in, out, err);
    // RunClient has returned, so no further connection will come; this goes before get(), which
    // blocks until the listener's side is done.
    listener.StopWaiting();
    EXPECT_NE(request.get().find("ReadCard"), std::string::npos);
    EXPECT_EQ(out.str(), "ResultCode: 200\n");
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(status, kClientSuccess);
  }
}

}  // namespace
