/*
 * Runs the real program as a child process in a private copy of the installation and gives tests
 * its output, log and files. Settings have to be in place before Launch, which spawns the program
 * and starts a thread that drains both output pipes. That thread and the waiting methods share the
 * collected text and outputEnded_ under mutex_, with changed_ as the wake-up, so a program that
 * dies ends a wait early. Running and WaitForExit share the reaping of the child through exited_.
 * The free functions at the end build requests and take answers apart.
 */
#include "ProgramFixture.h"

#include "LogEntries.h"
#include "SqliteRows.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

extern char** environ;

namespace e2e {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Long enough for a loaded machine; a program that hangs fails the test instead of the run.
constexpr auto kPatience = 30s;

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Lower(std::string text) {
  // The parameter is unsigned because std::tolower is undefined for negative values, which the
  // bytes of Chinese text would be as plain char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Blank text has to leave here: substr throws when it starts at npos.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Runtime files that a run leaves in an installation; a fresh copy starts without them.
bool IsRunState(const fs::path& file) {
  const std::string name = file.filename().string();
  // The suffix covers every simulator's state file, EncoderSim.ini and PoliceSim.ini alike, so
  // state left in the build directory can't leak into a test.
  return name == "Option.ini" || EndsWith(name, "Sim.ini") || EndsWith(name, ".LOG");
}

}  // namespace

ProgramFixture::ProgramFixture() : port_(testsupport::FreePort()) {
  for (const auto& entry : fs::directory_iterator(DOORLOCK_BIN_DIR)) {
    if (!entry.is_regular_file() || IsRunState(entry.path())) continue;
    fs::copy_file(entry.path(), Dir() / entry.path().filename());
  }
}

ProgramFixture::~ProgramFixture() {
  // Running reaps a child that has ended. Its process id may then belong to another process, so it
  // must not be killed below.
  if (pid_ > 0 && !Running()) pid_ = -1;
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  // The join comes after the kill, since the reader returns only when the pipes end. Destroying a
  // thread that is still joinable would terminate the test run.
  if (reader_.joinable()) reader_.join();
}

void ProgramFixture::RemoveFile(const std::string& name) {
  fs::remove(Dir() / name);
}

void ProgramFixture::UseKind(const std::string& name, const std::string& portSetting,
                             const std::string& startLine) {
  // Replaces arguments set earlier. Call this before WriteOptionIni, which uses the port setting's
  // name stored here.
  arguments_ = {"--kind", name};
  portSetting_ = portSetting;
  startLine_ = startLine;
}

void ProgramFixture::WriteOptionIni(const std::string& doorlockOptionLines,
                                    const std::string& sysOptionLines) {
  // sysOptionLines must end with a newline, or the next section header sticks to its last line.
  // doorlockOptionLines come last, so they may open further sections of their own, such as
  // "[Driver]\nCodePage=GBK\n".
  WriteRawOptionIni("[SysOption]\n" + portSetting_ + "=" + std::to_string(port_) + "\n" +
                    sysOptionLines + "[DoorlockOption]\n" + doorlockOptionLines);
}

void ProgramFixture::WriteRawOptionIni(const std::string& text) {
  // A run of the suite with the libraries in the server (or in hosts) says so in every
  // installation whose settings leave it open.
  const char* host = std::getenv("DOORLOCK_TEST_DRIVER_HOST");
  // Any [Driver] section in the text, even one without a Host key, keeps the variable out. An
  // empty variable counts as unset.
  if (host != nullptr && *host != '\0' && text.find("[Driver]") == std::string::npos) {
    testsupport::WriteFile(Dir() / "Option.ini", text + "\n[Driver]\nHost=" + host + "\n");
    return;
  }
  testsupport::WriteFile(Dir() / "Option.ini", text);
}

void ProgramFixture::WriteEncoderSim(const std::string& text) {
  WriteFile("EncoderSim.ini", text);
}

void ProgramFixture::WriteFile(const std::string& name, const std::string& text) {
  testsupport::WriteFile(Dir() / name, text);
}

void ProgramFixture::SetEnvironment(const std::string& name, const std::string& value) {
  environment_.push_back(name + "=" + value);
}

void ProgramFixture::Launch() {
  int out[2];
  int err[2];
  // Close-on-exec keeps these descriptors out of other children. A second program that inherited a
  // write end would hold the pipe open, and this reader would not see its end. The copies that
  // dup2 makes as 1 and 2 stay open in the child.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");

  // No display: the program has to run offscreen by itself.
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    if (text.starts_with("DISPLAY=") || text.starts_with("WAYLAND_DISPLAY=")) continue;
    environment.push_back(text);
  }
  environment.insert(environment.end(), environment_.begin(), environment_.end());
  // The pointers lead into the strings of environment, which must not change or grow until
  // posix_spawn has returned. The same holds for program and arguments_ below.
  std::vector<char*> envp;
  for (auto& text : environment) envp.push_back(text.data());
  envp.push_back(nullptr);

  std::string program = (Dir() / "VarnokMFDoorlock").string();
  std::vector<char*> argv = {program.data()};
  for (auto& argument : arguments_) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // posix_spawn returns the error number itself, so the message below is made from result and not
  // from errno.
  const int result =
      posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The test's own write ends must go, or the pipes would never end and each wait for outputEnded_
  // would run into its time-out.
  close(out[1]);
  close(err[1]);
  if (result != 0) {
    close(out[0]);
    close(err[0]);
    // A failed spawn leaves pid_ unspecified; -1 tells Running, WaitForExit and the destructor
    // that there is no process.
    pid_ = -1;
    throw std::runtime_error("posix_spawn: " + std::string(std::strerror(result)));
  }
  // The read ends belong to the thread from here on; ReadOutput closes them.
  reader_ = std::thread([this, outFd = out[0], errFd = err[0]] { ReadOutput(outFd, errFd); });
}

void ProgramFixture::ReadOutput(int outFd, int errFd) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* streams[2] = {&stdout_, &stderr_};
  int open = 2;
  while (open > 0) {
    // Both pipes are watched together, so the program can't block on a full stderr while the
    // thread waits for stdout.
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not just POLLIN: a hang-up without data has to reach the read
      // that returns 0. poll skips entries whose descriptor is -1.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // Locked only after the read, so a test looking at the output never waits for the program to
      // print.
      std::lock_guard lock(mutex_);
      if (n > 0) {
        streams[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
      changed_.notify_all();
    }
  }
  std::lock_guard lock(mutex_);
  // Set once, after both streams: one closed stream alone does not count as the program's end.
  outputEnded_ = true;
  changed_.notify_all();
}

bool ProgramFixture::WaitFor(const std::string* stream, const std::string& text) {
  std::unique_lock lock(mutex_);
  // The search covers everything printed so far, so text that came before the call is found at
  // once, as is text split over two reads.
  changed_.wait_for(lock, kPatience,
                    [&] { return stream->find(text) != std::string::npos || outputEnded_; });
  // The wait also ends on a time-out or at the end of the output, so the text itself decides the
  // result.
  return stream->find(text) != std::string::npos;
}

bool ProgramFixture::WaitForStdout(const std::string& text) {
  return WaitFor(&stdout_, text);
}
bool ProgramFixture::WaitForStderr(const std::string& text) {
  return WaitFor(&stderr_, text);
}

::testing::AssertionResult ProgramFixture::Start() {
  Launch();
  if (!WaitForStdout(startLine_))
    return ::testing::AssertionFailure() << "no start line\n" << Output();
  // The start line comes just before the listener opens: wait for the port.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  std::vector<int> ports = {port_};
  ports.insert(ports.end(), morePorts_.begin(), morePorts_.end());
  for (const int port : ports) {
    while (!Accepts(port)) {
      // The lock is taken after the connection attempt, so the reader thread can go on collecting
      // output meanwhile. All ports share the one deadline.
      std::unique_lock lock(mutex_);
      if (outputEnded_ || std::chrono::steady_clock::now() > deadline)
        return ::testing::AssertionFailure() << "port " << port << " never accepted\n" << Output();
      changed_.wait_for(lock, 5ms, [&] { return outputEnded_; });
    }
  }
  return ::testing::AssertionSuccess();
}

bool ProgramFixture::WaitForLogLine(const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    for (const auto& line : LogLines())
      if (line.find(text) != std::string::npos) return true;
    // The log is a file: look again shortly, unless the program has ended.
    std::unique_lock lock(mutex_);
    if (outputEnded_ || std::chrono::steady_clock::now() > deadline) return false;
    changed_.wait_for(lock, 5ms, [&] { return outputEnded_; });
  }
}

bool ProgramFixture::Running() {
  // A child can be reaped only once; exited_ keeps later calls from asking waitpid again, and
  // status_ holds the result for WaitForExit.
  if (pid_ <= 0 || exited_) return false;
  if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
  return !exited_;
}

int ProgramFixture::Stop(int signal) {
  // A program that has already ended gets no signal, and its own exit status is returned.
  if (Running()) kill(pid_, signal);
  return WaitForExit();
}

int ProgramFixture::WaitForExit() {
  if (pid_ <= 0) return -1;
  bool ended;
  {
    // The output pipes end when the process does.
    std::unique_lock lock(mutex_);
    ended = changed_.wait_for(lock, kPatience, [&] { return outputEnded_; });
  }
  if (!ended && Running()) kill(pid_, SIGKILL);
  if (!exited_) waitpid(pid_, &status_, 0);
  exited_ = true;
  // After the join the collected output is complete, so tests may examine Stdout and Stderr right
  // after Stop.
  if (reader_.joinable()) reader_.join();
  // Checked before the status, which would otherwise report this method's own SIGKILL as 1009.
  if (!ended) return -1;
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  // Exit statuses end at 255, so the offset keeps signals apart from them: SIGTERM, 15, gives
  // 1015.
  if (WIFSIGNALED(status_)) return 1000 + WTERMSIG(status_);
  return -1;
}

std::string ProgramFixture::Stdout() {
  // The caller gets a copy made under the lock, as the reader may be appending at the same time.
  std::lock_guard lock(mutex_);
  return stdout_;
}

std::string ProgramFixture::Stderr() {
  std::lock_guard lock(mutex_);
  return stderr_;
}

testsupport::TCommandResult ProgramFixture::RunClient(std::vector<std::string> arguments,
                                                      const std::string& input) const {
  arguments.push_back("--port=" + std::to_string(port_));
  return testsupport::RunCommand((Dir() / "doorlock-client").string(), arguments, input);
}

std::string ProgramFixture::Output() {
  std::lock_guard lock(mutex_);
  return "--- stdout:\n" + stdout_ + "--- stderr:\n" + stderr_;
}

std::string ProgramFixture::LogText() const {
  std::vector<fs::path> logs;
  for (const auto& entry : fs::directory_iterator(Dir()))
    if (EndsWith(entry.path().filename().string(), ".LOG")) logs.push_back(entry.path());
  // Directory order is unspecified. Sorted by name, 20240501.LOG comes before 20240502.LOG, so a
  // run past midnight still reads in order, which ExpectServed needs to find the new lines at the
  // end.
  std::sort(logs.begin(), logs.end());
  std::string text;
  for (const auto& log : logs) text += testsupport::ReadFile(log);
  return text;
}

std::vector<std::string> ProgramFixture::LogLines() const {
  return testsupport::LogLinesOf(testsupport::ParseLog(LogText()));
}

std::string ProgramFixture::EncoderSimText() const {
  return testsupport::ReadFile(Dir() / "EncoderSim.ini");
}

std::string ProgramFixture::EncoderSimValue(const std::string& section,
                                            const std::string& key) const {
  return FileValue("EncoderSim.ini", section, key);
}

std::string ProgramFixture::FileValue(const std::string& name, const std::string& section,
                                      const std::string& key) const {
  std::istringstream in(testsupport::ReadFile(Dir() / name));
  std::string line;
  std::string current;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.starts_with("[") && line.ends_with("]")) {
      current = Lower(line.substr(1, line.size() - 2));
      continue;
    }
    // Only the first equals sign splits, so "Name=a=b" gives "a=b". The first matching key wins,
    // and an empty value can't be told from a missing key.
    const auto equals = line.find('=');
    if (current == Lower(section) && equals != std::string::npos &&
        Lower(Trim(line.substr(0, equals))) == Lower(key))
      return Trim(line.substr(equals + 1));
  }
  return {};
}

std::vector<std::vector<std::string>> ProgramFixture::DbRows(const std::string& sql) const {
  std::vector<std::vector<std::string>> rows;
  try {
    for (const testsupport::TRow& row :
         testsupport::SqliteRows((Dir() / "Client.db").string(), sql)) {
      std::vector<std::string>& text = rows.emplace_back();
      for (const auto& value : row) text.push_back(value.value_or("NULL"));
    }
  } catch (const std::exception& e) {
    // A failed query fails the test without throwing, and the caller gets no rows.
    ADD_FAILURE() << e.what();
  }
  return rows;
}

std::unique_ptr<testsupport::LoopbackClient> ProgramFixture::IssueWhileTheEncoderWaits() {
  auto client = std::make_unique<testsupport::LoopbackClient>(Port());
  client->Send(IssueCardRequest());
  // The whole log is searched, so this line must not be there from an earlier operation, or the
  // wait ends at once.
  if (!WaitForLogLine("执行操作->")) {
    ADD_FAILURE() << "the issue request never reached the encoder\n" << Output();
    return nullptr;
  }
  return client;
}

void ProgramFixture::ExpectServed(const std::string& request, const Reply& reply,
                                  const std::vector<std::string>& log) {
  SCOPED_TRACE(request);
  const std::size_t logged = LogLines().size();
  const Exchange exchange = Serve(port_, request);
  EXPECT_EQ(exchange.reply, reply);
  EXPECT_TRUE(exchange.closedAfter);
  std::vector<std::string> expected = ReceivedLines(request);
  expected.insert(expected.end(), log.begin(), log.end());
  // Read right after the exchange without waiting: the program must have logged the request by the
  // time Serve returns.
  const std::vector<std::string> lines = LogLines();
  // Compares all that was added since the first count, so an unexpected extra line fails as well
  // as a missing one.
  EXPECT_EQ(
      std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(logged), lines.end()),
      expected);
}

Exchange Serve(int port, const std::string& document) {
  Client client(port);
  client.Send(Frame(document));
  Exchange exchange;
  exchange.reply = client.Read();
  // When the first read already met the close there is nothing more to read; after an answer, a
  // second read has to find the close.
  exchange.closedAfter =
      exchange.reply.end == Reply::End::kClosed || client.Read().end == Reply::End::kClosed;
  return exchange;
}

std::vector<std::string> ReceivedLines(const std::string& request) {
  std::vector<std::string> lines = {"收到消息: "};
  std::size_t start = 0;
  // An empty request still gives one empty line after the heading, and "a\nb" gives "a" and "b". A
  // newline at the end leaves an empty last line.
  for (std::size_t end; (end = request.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(request.substr(start, end - start));
  lines.push_back(request.substr(start));
  return lines;
}

std::string ReadCardRequest() {
  return Frame("<DoorRequest type=\"ReadCard\"></DoorRequest>");
}

std::string IssueCardDocument(const IssueFields& fields) {
  std::vector<std::string> children = {
      "<Id>1</Id>",
      "<RegisterId>REG-1</RegisterId>",
      "<BuildingCode>00</BuildingCode>",
      "<FloorCode>01</FloorCode>",
      "<RoomCode>" + fields.room + "</RoomCode>",
      "<GuestName>张三</GuestName>",
      "<CheckInDate>" + fields.checkInDate + "</CheckInDate>",
      "<CheckInTime>" + fields.checkInTime + "</CheckInTime>",
      "<CheckOutDate>" + fields.checkOutDate + "</CheckOutDate>",
      "<CheckOutTime>" + fields.checkOutTime + "</CheckOutTime>",
      "<IsCopy>" + fields.isCopy + "</IsCopy>",
  };
  if (!fields.keepOpen.empty()) children.push_back("<KeepOpen>" + fields.keepOpen + "</KeepOpen>");
  // Cuts by position, so the order of the list matters: a limit of 5 ends with RoomCode. Without
  // KeepOpen there are 11 children, and min keeps the default 12 from adding an empty one.
  children.resize(std::min(children.size(), fields.childLimit));
  std::string document = "<DoorRequest type=\"IssueCard\">";
  for (const auto& child : children) document += child;
  return document + "</DoorRequest>";
}

std::string IssueCardRequest(const IssueFields& fields) {
  return Frame(IssueCardDocument(fields));
}

std::string CardField(const std::string& cardData, char letter) {
  std::istringstream in(cardData);
  std::string field;
  // The letter stays in the result: 'R' in "T0|R00-01-01|S0" gives "R00-01-01". Without such a
  // field the result is empty.
  while (std::getline(in, field, '|'))
    if (!field.empty() && field[0] == letter) return field;
  return {};
}

}  // namespace e2e
