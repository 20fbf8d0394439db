// The real program started from a copy of the build's installation, and a TCP client for it.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <csignal>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "CommandRun.h"
#include "LoopbackClient.h"
#include "TestSupport.h"

namespace e2e {

// What the program writes first and last in its information box (also on stdout).
inline constexpr const char* kStartLine = "门锁接口监听服务器已经启动...";
inline constexpr const char* kStopLine = "接口监听服务器已经停止。";

// One installation in a temporary directory and at most one run of the program in it.
class ProgramFixture {
 public:
  // Copies the installation (program, encoder library, Install.ini, Client.db) into a fresh
  // directory and picks a free port.
  ProgramFixture();
  // Kills the program when it still runs.
  ~ProgramFixture();
  ProgramFixture(const ProgramFixture&) = delete;
  ProgramFixture& operator=(const ProgramFixture&) = delete;

  const std::filesystem::path& Dir() const { return dir_.path(); }
  // The port that WriteOptionIni puts into the kind's port setting and Start waits on.
  int Port() const { return port_; }
  void SetPort(int port) { port_ = port; }
  // A further port that Start waits on as well (a further encoder's).
  void AlsoListensOn(int port) { morePorts_.push_back(port); }

  // Command-line arguments of the next Launch or Start, and the start line Start waits for
  // (the door-lock kind's when not set).
  void SetArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
  void SetStartLine(std::string line) { startLine_ = std::move(line); }
  // Runs the program in another interface kind: "--kind name", its port setting in
  // WriteOptionIni, its start line in Start.
  void UseKind(const std::string& name, const std::string& portSetting,
               const std::string& startLine);

  // Removes one file of the installation.
  void RemoveFile(const std::string& name);
  // Writes a file of the installation (a simulator's state file, say).
  void WriteFile(const std::string& name, const std::string& text);
  // A value of an INI file of the installation (section and key without regard to case,
  // trimmed); empty when absent.
  std::string FileValue(const std::string& name, const std::string& section,
                        const std::string& key) const;
  // Writes Option.ini with the kind's port setting (DoorlockPortNo unless UseKind changed it)
  // = Port() and the given further key lines.
  void WriteOptionIni(const std::string& doorlockOptionLines = "",
                      const std::string& sysOptionLines = "");
  // Writes Option.ini as given.
  void WriteRawOptionIni(const std::string& text);
  // Writes the simulated encoder's state file.
  void WriteEncoderSim(const std::string& text);

  // Sets an environment variable for the next Launch or Start (the rest is the test's own
  // environment without a display).
  void SetEnvironment(const std::string& name, const std::string& value);

  // Starts the program without waiting for anything.
  void Launch();
  // Starts the program and waits until the start line is out and Port() accepts connections.
  ::testing::AssertionResult Start();
  // Waits until stdout (or stderr) holds the text; false when the program's output ended
  // first or a generous time-out passed.
  bool WaitForStdout(const std::string& text);
  bool WaitForStderr(const std::string& text);
  // Waits until the day's log holds a line that contains the text; false when the program's
  // output ended first or a generous time-out passed.
  bool WaitForLogLine(const std::string& text);
  // True while the program has not exited.
  bool Running();
  // The running program's process id.
  pid_t Pid() const { return pid_; }
  // Sends the signal and waits for the exit; see WaitForExit for the result.
  int Stop(int signal = SIGINT);
  // Waits for the exit: the exit status, 1000 + the signal's number when a signal ended it,
  // or -1 when it did not end within a generous time-out (it is killed then).
  int WaitForExit();

  std::string Stdout();
  std::string Stderr();
  // The text of the day's log file (yyyymmdd.LOG); empty when there is none.
  std::string LogText() const;
  // The log's lines without their time stamps.
  std::vector<std::string> LogLines() const;
  std::string EncoderSimText() const;
  // A value of the simulated encoder's state file; empty when absent.
  std::string EncoderSimValue(const std::string& section, const std::string& key) const;
  // The rows of a query on Client.db, every column as text ("NULL" for no value).
  std::vector<std::vector<std::string>> DbRows(const std::string& sql) const;
  // Serves one request on a new connection and checks the answer, that the server closed
  // the connection after it, and the log lines the request left after its received-message
  // lines.
  void ExpectServed(const std::string& request, const testsupport::Reply& reply,
                    const std::vector<std::string>& log);
  // Sends an issue request (IssueCardRequest()) on a new connection and hands the connection
  // back once the card is on the encoder (the log's "执行操作->"): with a slow simulated card,
  // the encoder is busy from then on. Null, with a test failure, when that line never comes.
  std::unique_ptr<testsupport::LoopbackClient> IssueWhileTheEncoderWaits();
  // Runs the PMS test client installed beside the program with the arguments and
  // "--port=Port()", `input` as its standard input.
  testsupport::TCommandResult RunClient(std::vector<std::string> arguments,
                                        const std::string& input = {}) const;
  // What the program printed, for failure messages.
  std::string Output();

 private:
  bool WaitFor(const std::string* stream, const std::string& text);
  void ReadOutput(int outFd, int errFd);

  testsupport::TempDir dir_;
  int port_;
  std::vector<int> morePorts_;
  std::vector<std::string> arguments_;
  std::string portSetting_ = "DoorlockPortNo";
  std::string startLine_ = kStartLine;
  std::vector<std::string> environment_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string stdout_;
  std::string stderr_;
  bool outputEnded_ = false;
};

// The tests' one loopback client, under the names the end-to-end tests use.
using testsupport::Accepts;
using testsupport::Answer;
using testsupport::Closed;
using testsupport::Frame;
using testsupport::Reply;
using Client = testsupport::LoopbackClient;

// One request on a new connection: what came back, then whether the server closed the
// connection right after it (false when it stayed open).
struct Exchange {
  Reply reply;
  bool closedAfter = false;
};
Exchange Serve(int port, const std::string& document);

// The log lines of a received request: "收到消息: ", then the request's own lines.
std::vector<std::string> ReceivedLines(const std::string& request);

// Request documents, each with its terminating 0 byte.
std::string ReadCardRequest();
// An "IssueCard" request for building 00, floor 01 and the room; keepOpen empty leaves out
// position 11.
struct IssueFields {
  std::string room = "01";
  std::string checkInDate = "2008-05-01";
  std::string checkInTime = "14:00:00";
  std::string checkOutDate = "2008-05-03";
  std::string checkOutTime = "12:00:00";
  std::string isCopy = "0";
  std::string keepOpen;
  // How many of the children to write (positions 0 on), to cut a request short.
  std::size_t childLimit = 12;
};
std::string IssueCardDocument(const IssueFields& fields);
std::string IssueCardRequest(const IssueFields& fields = {});

// The answers of the simulated encoder's default card (Number 1A2B3C4D).
inline constexpr const char* kReadCardOk =
    "<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode>"
    "<ResultMessage>读卡成功</ResultMessage><CardNo>439041101</CardNo></DoorResponse>";
inline constexpr const char* kIssueCardOk =
    "<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode>"
    "<ResultMessage>发卡成功</ResultMessage><CardNo>439041101</CardNo></DoorResponse>";
inline constexpr const char* kEmptyResponse =
    "<DoorResponse><RequestID></RequestID><ResultCode></ResultCode>"
    "<ResultMessage></ResultMessage><CardNo>0</CardNo></DoorResponse>";

// One field of a card data string ("T0|R00-01-01|S0|D0805011400|O...|L1") by its first letter.
std::string CardField(const std::string& cardData, char letter);

}  // namespace e2e
