#include "frontends/fias/FiasLink.h"

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "frontends/fias/FiasHeldAnswers.h"
#include "frontends/fias/FiasLinkRecords.h"
#include "frontends/fias/FiasRetry.h"
#include "log/LogFileUnit.h"
#include "net/ListenerAcceptor.h"
#include "net/RefusalLog.h"

using asio::ip::tcp;

namespace {

using TSteady = std::chrono::steady_clock;

constexpr auto kAsTuple = asio::experimental::as_tuple(asio::use_awaitable);
// How long one connection attempt may take.
constexpr auto kConnectTimeout = std::chrono::seconds(10);
// How much of a dropped or unreadable record the log shows.
constexpr size_t kLoggedBytes = 200;

std::string PeerText(const tcp::endpoint& endpoint) {
  asio::ip::address address = endpoint.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  return address.to_string();
}

std::string WholeSeconds(std::chrono::milliseconds wait) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count());
}

// One connection to the controller; everything in it is touched on the link's thread only.
struct TSession {
  TSession(tcp::socket socket, std::string peer)
      : Socket(std::move(socket)),
        Peer(std::move(peer)),
        StartTimer(Socket.get_executor()),
        CheckTimer(Socket.get_executor()),
        CheckAnswerTimer(Socket.get_executor()),
        SilentTimer(Socket.get_executor()),
        EndTimer(Socket.get_executor()) {}

  tcp::socket Socket;
  std::string Peer;
  asio::steady_timer StartTimer;
  asio::steady_timer CheckTimer;
  asio::steady_timer CheckAnswerTimer;
  asio::steady_timer SilentTimer;
  asio::steady_timer EndTimer;
  TFiasRecordReader Reader;
  // What one read brings; the session's, so that the reading coroutine's frame stays small.
  std::array<char, 4096> Buffer;
  std::deque<std::string> Queue;
  bool Writing = false;
  bool Open = true;
  // Close once what is queued has gone out.
  bool Finishing = false;
  // Server role: a connection that has not spoken FIAS yet; it replaces the link once it does.
  bool Silent = false;
  // An LS has come or gone: the controller need not be asked to start the link.
  bool LinkStarted = false;
  // The service sent the LS that starts the link: an LA back says the controller kept the
  // service's description from before.
  bool OwnStartSent = false;
  // The service's description went out (and when), and the controller's LA came after it: the
  // link is alive and key records are taken.
  std::optional<TSteady::time_point> Described;
  bool Alive = false;
  // A repeated LS was not answered; said once in the log until the next one is answered.
  bool RepeatLogged = false;
  // The service sent LS to check a quiet link and waits for any record; the LA that answers
  // it is not logged.
  bool CheckOutstanding = false;
  // The service sent LE at its stop and waits for the controller's.
  bool Ending = false;
};

// A key handed to an encoder, until its outcome comes back.
struct TPendingKey {
  TFiasRecord Request;
};

}  // namespace

struct TFiasLink::Impl : std::enable_shared_from_this<Impl> {
  enum class TState { Off, Connecting, Connected, Linked };

  explicit Impl(TFiasLinkSetup setup)
      : Setup(std::move(setup)),
        Keys(Setup.Settings, Setup.Encoders.Count),
        Retry(Setup.FirstRetry, Setup.LongestRetry, Setup.StableLink),
        Held(Setup.MostHeldAnswers),
        Acceptor(Io) {
    if (Setup.LinkCheck.count() <= 0)
      Setup.LinkCheck = std::chrono::minutes(Setup.Settings.LinkCheckMinutes);
  }

  asio::io_context Io;
  TFiasLinkSetup Setup;
  TFiasKeys Keys;
  TFiasRetry Retry;
  TFiasHeldAnswers Held;
  TListenerAcceptor Acceptor;
  TRefusalLog Refusals;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> Guard;
  std::thread Thread;
  std::unique_ptr<asio::steady_timer> RetryTimer;
  std::atomic<int> BoundPort{0};
  // The stop has begun; set on the link's thread, also asked by the encoders' workers: keys
  // not yet taken up are not carried out.
  std::atomic<bool> Stopping{false};

  // On the link's thread.
  bool EndBegun = false;
  std::shared_ptr<TSession> Current;
  // Server role: connections that have not spoken FIAS yet, oldest first.
  std::list<std::shared_ptr<TSession>> SilentSessions;
  std::list<std::shared_ptr<TPendingKey>> Pending;
  // The drop or failed attempt of the present outage is in the log: further attempts that
  // give no live link are not.
  bool OutageLogged = false;

  // The status, from any thread.
  mutable std::mutex StatusMutex;
  TState State = TState::Off;
  std::string StatePeer;
  // When the link was last alive or, not alive, since when it has been down.
  TDateTime StateSince = 0;
  uint64_t Answered = 0;
  uint64_t Failed = 0;
  uint64_t Late = 0;
  uint64_t Lost = 0;

  // A stop waits for the keys under way, then for the last connection to close.
  std::mutex EndMutex;
  std::condition_variable EndChanged;
  bool KeysDone = false;
  bool Ended = false;

  bool Server() const { return Setup.Settings.Role == TFiasSettings::TRole::Server; }
  bool Chinese() const { return Setup.Settings.Language == TFiasSettings::TLanguage::Chinese; }
  std::string ControllerAddress() const {
    return Setup.Settings.Host + ":" + std::to_string(Setup.Settings.Port);
  }

  // The state; `since` moves only when the link comes alive or goes down, so that a link that
  // keeps failing shows when the outage began.
  void SetState(TState state, std::string peer = {}) {
    std::lock_guard lock(StatusMutex);
    const bool wasAlive = State == TState::Linked;
    if (state == TState::Linked || wasAlive || State == TState::Off) StateSince = Setup.Clock();
    State = state;
    StatePeer = std::move(peer);
  }

  void Signal(bool& flag) {
    std::lock_guard lock(EndMutex);
    flag = true;
    EndChanged.notify_all();
  }

  void Send(const std::shared_ptr<TSession>& session, const TFiasRecord& record, bool log) {
    if (!session->Open || session->Finishing) return;
    if (log) LogLine(Setup.Log, "FIAS 发送: " + record.Text());
    session->Queue.push_back(EncodeFiasRecord(record, Setup.Settings.CodePage));
    if (!session->Writing) WriteNext(session);
  }

  void WriteNext(const std::shared_ptr<TSession>& session) {
    session->Writing = true;
    asio::async_write(session->Socket, asio::buffer(session->Queue.front()),
                      [this, session](asio::error_code ec, size_t) {
                        session->Queue.pop_front();
                        if (ec) {
                          Close(session);
                        } else if (!session->Queue.empty()) {
                          WriteNext(session);
                        } else {
                          session->Writing = false;
                          if (session->Finishing) Close(session);
                        }
                      });
  }

  // Closes once what is queued has gone out.
  void Finish(const std::shared_ptr<TSession>& session) {
    session->Finishing = true;
    if (!session->Writing) Close(session);
  }

  void Close(const std::shared_ptr<TSession>& session) {
    if (!session->Open) return;
    session->Open = false;
    for (asio::steady_timer* timer :
         {&session->StartTimer, &session->CheckTimer, &session->CheckAnswerTimer,
          &session->SilentTimer, &session->EndTimer})
      timer->cancel();
    asio::error_code ignored;
    session->Socket.shutdown(tcp::socket::shutdown_both, ignored);
    session->Socket.close(ignored);
    if (session->Silent) {
      SilentSessions.remove(session);
      return;
    }
    // A connection replaced by a newer one is no longer the link: the newer one is.
    if (Current != session) return;
    Current.reset();
    if (!Server()) Retry.Ended(TSteady::now());
    if (Stopping) {
      if (EndBegun) Signal(Ended);
      return;
    }
    if (session->Alive || !OutageLogged)
      LogLine(Setup.Log, "FIAS 与接口控制器 " + session->Peer + " 的连接已断开");
    OutageLogged = true;
    SetState(TState::Connecting);
  }

  // The link check: with nothing received for LinkCheck, LS; the controller then has
  // CheckAnswerWait to send any record, else the link is dead and ended.
  void ArmCheck(const std::shared_ptr<TSession>& session) {
    session->CheckTimer.expires_after(Setup.LinkCheck);
    session->CheckTimer.async_wait([this, session](asio::error_code ec) {
      if (ec || !session->Open || session->CheckOutstanding) return;
      session->CheckOutstanding = true;
      Send(session, LinkRecord("LS", Setup.Clock()), false);
      session->CheckAnswerTimer.expires_after(Setup.CheckAnswerWait);
      session->CheckAnswerTimer.async_wait([this, session](asio::error_code ec) {
        if (ec || !session->Open || !session->CheckOutstanding) return;
        LogLine(Setup.Log, "FIAS 接口控制器 " + session->Peer + " " +
                               WholeSeconds(Setup.CheckAnswerWait) + "秒未答复链路检查, 断开连接");
        Close(session);
      });
    });
  }

  std::shared_ptr<TSession> NewSession(tcp::socket socket, std::string peer) {
    auto session = std::make_shared<TSession>(std::move(socket), std::move(peer));
    // No LS from the controller in time: the service starts the link itself.
    session->StartTimer.expires_after(Setup.LinkStartWait);
    session->StartTimer.async_wait([this, session](asio::error_code ec) {
      if (ec || !session->Open || session->LinkStarted) return;
      session->LinkStarted = true;
      session->OwnStartSent = true;
      Send(session, LinkRecord("LS", Setup.Clock()), true);
    });
    ArmCheck(session);
    return session;
  }

  // The connection is the link now (client role: connected; server role: it spoke FIAS).
  void MakeCurrent(const std::shared_ptr<TSession>& session) {
    Current = session;
    SetState(TState::Connected, session->Peer);
  }

  asio::awaitable<void> RunSession(std::shared_ptr<TSession> session) {
    while (session->Open) {
      auto [ec, n] =
          co_await session->Socket.async_read_some(asio::buffer(session->Buffer), kAsTuple);
      if (ec || !session->Open) break;
      ArmCheck(session);
      for (const TFiasRecordReader::TFrame& frame :
           session->Reader.Feed(std::string_view(session->Buffer.data(), n))) {
        if (!session->Open || session->Finishing) break;
        OnFrame(session, frame);
      }
    }
    Close(session);
  }

  // Server role: a silent connection spoke FIAS; it replaces the link.
  void Promote(const std::shared_ptr<TSession>& session) {
    session->Silent = false;
    session->SilentTimer.cancel();
    SilentSessions.remove(session);
    const std::shared_ptr<TSession> previous = Current;
    if (previous)
      LogLine(Setup.Log, "FIAS 接口控制器从 " + session->Peer + " 重新连接, 取代 " +
                             previous->Peer + " 的连接");
    else
      LogLine(Setup.Log, "FIAS 接口控制器已连接: " + session->Peer);
    MakeCurrent(session);
    if (previous) Close(previous);
  }

  void OnFrame(const std::shared_ptr<TSession>& session, const TFiasRecordReader::TFrame& frame) {
    const std::string shown = FiasBytesText(std::string_view(frame.Bytes).substr(0, kLoggedBytes));
    if (frame.Overlong) {
      if (session->Silent) return;
      LogLine(Setup.Log, "FIAS 记录超过" + std::to_string(TFiasRecordReader::kMaxRecord) +
                             "字节仍未结束, 已丢弃: " + shown);
      return;
    }
    const TFiasRecordRead read = ReadFiasRecord(frame.Bytes, Setup.Settings.CodePage);
    if (!read.Record) {
      if (session->Silent) return;
      LogLine(Setup.Log, "FIAS 记录无法读取 (" + read.Problem + "), 已忽略: " + shown);
      return;
    }
    if (session->Silent) Promote(session);
    const TFiasRecord& record = *read.Record;
    const TDateTime now = Setup.Clock();
    if (!read.Problem.empty()) {
      // A key record that can be read as far as its key coder and workstation is answered, so
      // that the desk learns why; any other is left.
      if (!TFiasKeys::IsKeyRecord(record) || !session->Alive) {
        LogLine(Setup.Log, "FIAS 记录无法读取 (" + read.Problem + "), 已忽略: " + shown);
        return;
      }
      LogLine(Setup.Log, "FIAS 记录无法读取 (" + read.Problem + "), 答复 UR: " + shown);
      TKeyCall call;
      call.Refusal = TKeyRefusal::UnreadableRecord;
      call.Reason = read.Problem;
      SendAnswer(Keys.Answer(record, call, TDoorlockOutcome{}, now), record);
      return;
    }
    // Any record answers the link check.
    session->CheckAnswerTimer.cancel();
    const bool checkAnswer = record.Id == "LA" && session->CheckOutstanding;
    session->CheckOutstanding = false;
    if (record.Id == "LS") {
      OnLinkStart(session, record, now);
      return;
    }
    if (!checkAnswer) LogLine(Setup.Log, "FIAS 收到: " + record.Text());
    if (record.Id == "LA") {
      // Alive once the controller has the description (sent now, or kept from before when it
      // answers the service's own LS); an unasked LA is no link.
      if ((session->Described || session->OwnStartSent) && !session->Alive) LinkAlive(session);
    } else if (record.Id == "LE") {
      if (!session->Ending) Send(session, LinkRecord("LE", now), true);
      Finish(session);
    } else if (TFiasKeys::IsKeyRecord(record)) {
      // The controller takes no data records before the link is alive, nor does the service.
      if (!session->Alive)
        LogLine(Setup.Log, "FIAS 链路尚未建立, 记录未处理: " + record.Text());
      else
        Key(record, now);
    }
  }

  // A start, or a restarted controller: the link is described (again) and alive once the
  // controller's LA comes. An LS that comes while the description just sent waits for the
  // controller's LA is the same start asked again: a storm of them is answered once.
  void OnLinkStart(const std::shared_ptr<TSession>& session, const TFiasRecord& record,
                   TDateTime now) {
    const TSteady::time_point moment = TSteady::now();
    if (session->Described && !session->Alive &&
        moment - *session->Described < Setup.RepeatedStart) {
      if (!session->RepeatLogged)
        LogLine(Setup.Log, "FIAS 重复收到 LS, 链路描述刚已发送, 不再重复答复");
      session->RepeatLogged = true;
      return;
    }
    LogLine(Setup.Log, "FIAS 收到: " + record.Text());
    session->LinkStarted = true;
    session->StartTimer.cancel();
    session->RepeatLogged = false;
    session->Described = moment;
    if (session->Alive) {
      session->Alive = false;
      SetState(TState::Connected, session->Peer);
    }
    for (const TFiasRecord& description : LinkDescription(Setup.Version, now))
      Send(session, description, true);
  }

  void LinkAlive(const std::shared_ptr<TSession>& session) {
    session->Alive = true;
    OutageLogged = false;
    if (!Server()) Retry.Alive(TSteady::now());
    SetState(TState::Linked, session->Peer);
    // Answers kept while no link could take them go out first, in the order they were made.
    for (const TFiasRecord& answer : Held.TakeAll()) {
      Send(session, answer, true);
      Count(answer, true);
    }
  }

  // The link that takes answers now: alive, open and not ending.
  std::shared_ptr<TSession> AnswerLink() const {
    if (!Current || !Current->Open || Current->Finishing || Current->Ending || !Current->Alive)
      return nullptr;
    return Current;
  }

  void Count(const TFiasRecord& answer, bool late) {
    std::lock_guard lock(StatusMutex);
    (answer.Field("AS") == "OK" ? Answered : Failed)++;
    if (late) ++Late;
  }

  // Sends the answer on the link (`late`: one kept from an earlier link), or keeps it for the
  // next one.
  void SendAnswer(const TFiasRecord& answer, const TFiasRecord& request, bool late = false) {
    if (const std::shared_ptr<TSession> link = AnswerLink()) {
      Send(link, answer, true);
      Count(answer, late);
      return;
    }
    LogLine(Setup.Log, "FIAS 链路未建立, 答复保留至下次链路建立: " + answer.Text());
    if (std::optional<TFiasRecord> lost = Held.Keep(request, answer)) {
      LogLine(Setup.Log, "FIAS 保留的答复过多, 最早的答复丢失: " + lost->Text());
      std::lock_guard lock(StatusMutex);
      ++Lost;
    }
  }

  // The answer of a key that came, or was waiting for its encoder, while the service stops.
  TFiasRecord StoppingAnswer(const TFiasRecord& request, const TKeyCall& call, TDateTime now) {
    TDoorlockOutcome busy;
    busy.Result = TOutcomeResult::Busy;
    TFiasRecord answer = Keys.Answer(request, call, busy, now);
    if (call.Refusal == TKeyRefusal::None)
      for (auto& [id, value] : answer.Fields)
        if (id == "CT")
          value = Chinese() ? "接口正在停止，请稍后再试" : "Interface stopping, try again";
    return answer;
  }

  void Key(const TFiasRecord& record, TDateTime now) {
    // The PMS sent again what it sent before the link dropped: answered once, no second card.
    if (std::optional<TFiasRecord> held = Held.TakeSame(record)) {
      LogLine(Setup.Log, "FIAS 相同的请求已执行, 以保留的答复答复: " + record.Text());
      SendAnswer(*held, record, true);
      return;
    }
    for (const std::shared_ptr<TPendingKey>& pending : Pending)
      if (record.Id != "KZ" && SameKeyRequest(pending->Request, record)) {
        LogLine(Setup.Log, "FIAS 相同的请求正在执行, 不再重复执行: " + record.Text());
        return;
      }
    const TKeyCall call = Keys.Read(record, now);
    if (!call.Operation) {
      SendAnswer(Keys.Answer(record, call, TDoorlockOutcome{}, now), record);
      return;
    }
    if (Stopping) {
      // After the LE nothing is answered any more.
      if (AnswerLink())
        SendAnswer(StoppingAnswer(record, call, now), record);
      else
        LogLine(Setup.Log, "FIAS 服务停止, 未执行: " + record.Text());
      return;
    }
    if (std::holds_alternative<TCheckout>(*call.Operation))
      LogLine(Setup.Log, "FIAS 退房: 房间(" + record.Field("RN").value_or("") + ")" +
                             (record.Field("G#") ? " G#" + *record.Field("G#") : std::string()));
    auto pending = std::make_shared<TPendingKey>(TPendingKey{record});
    Pending.push_back(pending);
    // Whether the encoder left the key alone because the service is stopping.
    auto skipped = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<Impl> weakLink = weak_from_this();
    TDoorlockOperation operation = *call.Operation;
    const std::string room = record.Field("RN").value_or("");
    Setup.Encoders.Submit(
        call.EncoderNo, operation,
        [weakLink, skipped] {
          const std::shared_ptr<Impl> link = weakLink.lock();
          if (link && !link->Stopping) return true;
          *skipped = true;
          return false;
        },
        [log = Setup.Log, weakLink, pending, call, operation, skipped,
         room](TDoorlockOutcome outcome) {
          // On the encoder's worker: its outcome line among its other lines.
          if (!*skipped) LogLine(log, OutcomeLine(operation, outcome, room));
          const std::shared_ptr<Impl> link = weakLink.lock();
          if (!link) return;
          asio::post(link->Io, [weakLink, pending, call, outcome, skipped] {
            if (const std::shared_ptr<Impl> link = weakLink.lock())
              link->KeyDone(pending, call, outcome, *skipped);
          });
        });
  }

  void KeyDone(const std::shared_ptr<TPendingKey>& pending, const TKeyCall& call,
               const TDoorlockOutcome& outcome, bool skipped) {
    Pending.remove(pending);
    const TFiasRecord& request = pending->Request;
    const TDateTime now = Setup.Clock();
    if (!skipped) {
      SendAnswer(Keys.Answer(request, call, outcome, now), request);
    } else if (AnswerLink()) {
      SendAnswer(StoppingAnswer(request, call, now), request);
    } else {
      LogLine(Setup.Log, "FIAS 服务停止, 未执行: " + request.Text());
    }
    if (Stopping && Pending.empty()) EndLink();
  }

  asio::awaitable<void> ClientLoop() {
    const std::string where = ControllerAddress();
    SetState(TState::Connecting);
    bool first = true;
    while (!Stopping) {
      tcp::socket socket(Io);
      std::string error;
      tcp::resolver resolver(Io);
      auto [resolveError, endpoints] = co_await resolver.async_resolve(
          Setup.Settings.Host, std::to_string(Setup.Settings.Port), kAsTuple);
      if (resolveError) {
        error = resolveError.message();
      } else {
        auto timedOut = std::make_shared<bool>(false);
        asio::steady_timer timer(Io);
        timer.expires_after(kConnectTimeout);
        timer.async_wait([&socket, timedOut](asio::error_code ec) {
          if (ec) return;
          *timedOut = true;
          asio::error_code ignored;
          socket.close(ignored);
        });
        auto [connectError, endpoint] = co_await asio::async_connect(socket, endpoints, kAsTuple);
        timer.cancel();
        if (*timedOut) connectError = asio::error::timed_out;
        if (connectError) error = connectError.message();
      }
      if (Stopping) co_return;
      if (!error.empty()) {
        if (!OutageLogged)
          LogLine(Setup.Log, "FIAS 无法连接接口控制器 " + where + ": " + error + ", 继续尝试连接");
        OutageLogged = true;
      } else {
        // The first connection is said; those during an outage are not until a link lives.
        if (first) LogLine(Setup.Log, "FIAS 已连接接口控制器 " + where);
        const std::shared_ptr<TSession> session = NewSession(std::move(socket), where);
        MakeCurrent(session);
        co_await RunSession(session);
        if (Stopping) co_return;
      }
      first = false;
      RetryTimer->expires_after(Retry.Next());
      co_await RetryTimer->async_wait(kAsTuple);
    }
  }

  // Server role: a connection waits silent until it speaks FIAS; only then does it replace the
  // link, so that a port scan or a health check never drops the PMS.
  void Accepted(tcp::socket socket) {
    if (Stopping) return;
    asio::error_code peerError;
    const tcp::endpoint endpoint = socket.remote_endpoint(peerError);
    if (peerError) return;
    const std::string peer = PeerText(endpoint);
    if (Setup.AllowedPeer && !Setup.AllowedPeer(peer)) {
      if (auto line = Refusals.Refused(
              "FIAS 拒绝来自 " + peer + " 的连接: 不在 AllowedClients 允许的地址之内",
              TSteady::now()))
        LogLine(Setup.Log, *line);
      return;
    }
    const auto session = NewSession(std::move(socket), peer);
    session->Silent = true;
    SilentSessions.push_back(session);
    if (SilentSessions.size() > Setup.MostSilent) Close(SilentSessions.front());
    session->SilentTimer.expires_after(Setup.SilentWait);
    session->SilentTimer.async_wait([this, session](asio::error_code ec) {
      if (!ec && session->Silent) Close(session);
    });
    asio::co_spawn(Io, RunSession(session), asio::detached);
  }

  // The stop once the keys under way are done: answers kept for a link that never came are
  // lost, LE goes out on a link that is up.
  void EndLink() {
    if (EndBegun) return;
    EndBegun = true;
    Signal(KeysDone);
    for (const TFiasRecord& answer : Held.TakeAll()) {
      LogLine(Setup.Log, "FIAS 服务停止, 答复丢失: " + answer.Text());
      std::lock_guard lock(StatusMutex);
      ++Lost;
    }
    const std::shared_ptr<TSession> session = Current;
    if (!session || !session->Open) {
      Signal(Ended);
      return;
    }
    session->Ending = true;
    Send(session, LinkRecord("LE", Setup.Clock()), true);
    session->EndTimer.expires_after(Setup.EndWait);
    session->EndTimer.async_wait([this, session](asio::error_code ec) {
      if (!ec) Close(session);
    });
  }

  void BeginStop() {
    if (Stopping) return;
    Stopping = true;
    if (Acceptor.Bound()) Acceptor.Close({});
    if (RetryTimer) RetryTimer->cancel();
    while (!SilentSessions.empty()) Close(SilentSessions.front());
    if (auto rest = Refusals.Rest()) LogLine(Setup.Log, "FIAS " + *rest);
    if (Pending.empty()) EndLink();
  }
};

TFiasLink::TFiasLink(TFiasLinkSetup setup) : Impl_(std::make_shared<Impl>(std::move(setup))) {}

TFiasLink::~TFiasLink() {
  Stop();
}

void TFiasLink::Bind() {
  Impl& impl = *Impl_;
  if (!impl.Server() || impl.Acceptor.Bound()) return;
  impl.BoundPort = impl.Acceptor.Bind(impl.Setup.ListenAddress, impl.Setup.Settings.Port);
}

void TFiasLink::Start() {
  Impl& impl = *Impl_;
  if (impl.Thread.joinable()) return;
  impl.RetryTimer = std::make_unique<asio::steady_timer>(impl.Io);
  if (impl.Server()) {
    Bind();
    impl.Acceptor.Listen([&impl](tcp::socket socket) { impl.Accepted(std::move(socket)); });
    impl.SetState(Impl::TState::Connecting);
  } else {
    asio::co_spawn(impl.Io, impl.ClientLoop(), asio::detached);
  }
  impl.Guard.emplace(impl.Io.get_executor());
  impl.Thread = std::thread([&impl] { impl.Io.run(); });
}

void TFiasLink::BeginStop() {
  Impl& impl = *Impl_;
  if (!impl.Thread.joinable()) return;
  asio::post(impl.Io, [&impl] { impl.BeginStop(); });
}

bool TFiasLink::Stop(std::chrono::milliseconds patience) {
  Impl& impl = *Impl_;
  if (!impl.Thread.joinable()) return true;
  BeginStop();
  bool inTime = true;
  {
    std::unique_lock lock(impl.EndMutex);
    const auto keysDone = [&impl] { return impl.KeysDone; };
    if (patience != std::chrono::milliseconds::max())
      inTime = impl.EndChanged.wait_for(lock, patience, keysDone);
    // A key under way is never cut off: its encoder call has a time limit of its own.
    impl.EndChanged.wait(lock, keysDone);
    impl.EndChanged.wait_for(lock, impl.Setup.EndWait + std::chrono::milliseconds(500),
                             [&impl] { return impl.Ended; });
  }
  impl.Guard.reset();
  impl.Io.stop();
  impl.Thread.join();
  impl.SetState(Impl::TState::Off);
  return inTime;
}

int TFiasLink::Port() const {
  return Impl_->BoundPort;
}

std::size_t TFiasLink::AcceptBackoffs() const {
  return Impl_->Acceptor.Backoffs();
}

std::string TFiasLink::StatusText() const {
  const Impl& impl = *Impl_;
  std::lock_guard lock(impl.StatusMutex);
  std::string text = "FIAS ";
  const std::string since = FormatDateTime("yyyy-mm-dd hh:nn:ss", impl.StateSince);
  switch (impl.State) {
    case Impl::TState::Off:
      return text + "off";
    case Impl::TState::Connecting:
      text += impl.Server()
                  ? "waiting on port " + std::to_string(impl.BoundPort) + " since " + since
                  : "connecting to " + impl.ControllerAddress() + " since " + since;
      break;
    case Impl::TState::Connected:
      text += "connected to " + impl.StatePeer + ", not linked";
      break;
    case Impl::TState::Linked:
      text += "linked to " + impl.StatePeer;
      break;
  }
  text += ", " + std::to_string(impl.Answered) +
          (impl.Answered == 1 ? " key answered, " : " keys answered, ") +
          std::to_string(impl.Failed) + " failed";
  if (impl.Late > 0) text += ", " + std::to_string(impl.Late) + " answered late";
  if (impl.Lost > 0)
    text += ", " + std::to_string(impl.Lost) + (impl.Lost == 1 ? " answer lost" : " answers lost");
  return text;
}
