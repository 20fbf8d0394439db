#include "frontends/fias/FiasLink.h"

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "frontends/fias/FiasLinkRecords.h"
#include "log/LogFileUnit.h"

using asio::ip::tcp;

namespace {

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

// One connection to the controller; everything in it is touched on the link's thread only.
struct TSession {
  TSession(tcp::socket socket, std::string peer)
      : Socket(std::move(socket)),
        Peer(std::move(peer)),
        StartTimer(Socket.get_executor()),
        CheckTimer(Socket.get_executor()),
        EndTimer(Socket.get_executor()) {}

  tcp::socket Socket;
  std::string Peer;
  asio::steady_timer StartTimer;
  asio::steady_timer CheckTimer;
  asio::steady_timer EndTimer;
  TFiasRecordReader Reader;
  std::deque<std::string> Queue;
  bool Writing = false;
  bool Open = true;
  // Close once what is queued has gone out.
  bool Finishing = false;
  // The controller's LS has come.
  bool LinkStarted = false;
  // The service sent LS to check a quiet link; the LA that answers it is not logged.
  bool CheckOutstanding = false;
  // The service sent LE at its stop and waits for the controller's.
  bool Ending = false;
};

}  // namespace

struct TFiasLink::Impl : std::enable_shared_from_this<Impl> {
  enum class TState { Off, Connecting, Connected, Linked };

  explicit Impl(TFiasLinkSetup setup)
      : Setup(std::move(setup)), Keys(Setup.Settings, Setup.Encoders.Count) {
    if (Setup.LinkCheck.count() <= 0)
      Setup.LinkCheck = std::chrono::minutes(Setup.Settings.LinkCheckMinutes);
  }

  asio::io_context Io;
  TFiasLinkSetup Setup;
  TFiasKeys Keys;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> Guard;
  std::thread Thread;
  std::unique_ptr<tcp::acceptor> Acceptor;
  std::unique_ptr<asio::steady_timer> RetryTimer;
  std::atomic<int> BoundPort{0};
  // On the link's thread.
  bool Stopping = false;
  std::shared_ptr<TSession> Current;

  // The status, from any thread.
  mutable std::mutex StatusMutex;
  TState State = TState::Off;
  std::string StatePeer;
  TDateTime StateSince = 0;
  uint64_t Answered = 0;
  uint64_t Failed = 0;

  // A stop waits for the last connection to close.
  std::mutex EndMutex;
  std::condition_variable EndChanged;
  bool Ended = false;

  bool Server() const { return Setup.Settings.Role == TFiasSettings::TRole::Server; }
  std::string ControllerAddress() const {
    return Setup.Settings.Host + ":" + std::to_string(Setup.Settings.Port);
  }

  void SetState(TState state, std::string peer = {}) {
    std::lock_guard lock(StatusMutex);
    State = state;
    StatePeer = std::move(peer);
    StateSince = Setup.Clock();
  }

  void SignalEnded() {
    std::lock_guard lock(EndMutex);
    Ended = true;
    EndChanged.notify_all();
  }

  void Send(const std::shared_ptr<TSession>& session, const TFiasRecord& record, bool log) {
    if (!session->Open || session->Finishing) return;
    if (log) LogLine("FIAS 发送: " + record.Text());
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
    session->StartTimer.cancel();
    session->CheckTimer.cancel();
    session->EndTimer.cancel();
    asio::error_code ignored;
    session->Socket.shutdown(tcp::socket::shutdown_both, ignored);
    session->Socket.close(ignored);
    if (Current != session) return;
    Current.reset();
    if (Stopping) {
      SignalEnded();
      return;
    }
    LogLine("FIAS 与接口控制器 " + session->Peer + " 的连接已断开");
    SetState(TState::Connecting);
  }

  // The link check: with nothing received for LinkCheck, LS; a quiet link is checked again
  // after as long.
  void ArmCheck(const std::shared_ptr<TSession>& session) {
    session->CheckTimer.expires_after(Setup.LinkCheck);
    session->CheckTimer.async_wait([this, session](asio::error_code ec) {
      if (ec || !session->Open) return;
      session->CheckOutstanding = true;
      Send(session, LinkRecord("LS", Setup.Clock()), false);
      ArmCheck(session);
    });
  }

  std::shared_ptr<TSession> NewSession(tcp::socket socket, std::string peer) {
    auto session = std::make_shared<TSession>(std::move(socket), std::move(peer));
    Current = session;
    SetState(TState::Connected, session->Peer);
    // No LS from the controller in time: the service starts the link itself.
    session->StartTimer.expires_after(Setup.LinkStartWait);
    session->StartTimer.async_wait([this, session](asio::error_code ec) {
      if (ec || !session->Open || session->LinkStarted) return;
      Send(session, LinkRecord("LS", Setup.Clock()), true);
    });
    ArmCheck(session);
    return session;
  }

  asio::awaitable<void> RunSession(std::shared_ptr<TSession> session) {
    std::array<char, 4096> buffer;
    while (session->Open) {
      auto [ec, n] = co_await session->Socket.async_read_some(asio::buffer(buffer), kAsTuple);
      if (ec || !session->Open) break;
      ArmCheck(session);
      for (const TFiasRecordReader::TFrame& frame :
           session->Reader.Feed(std::string_view(buffer.data(), n))) {
        if (!session->Open || session->Finishing) break;
        OnFrame(session, frame);
      }
    }
    Close(session);
  }

  void OnFrame(const std::shared_ptr<TSession>& session, const TFiasRecordReader::TFrame& frame) {
    const std::string shown = FiasBytesText(std::string_view(frame.Bytes).substr(0, kLoggedBytes));
    if (frame.Overlong) {
      LogLine("FIAS 记录超过" + std::to_string(TFiasRecordReader::kMaxRecord) +
              "字节仍未结束, 已丢弃: " + shown);
      return;
    }
    const std::optional<TFiasRecord> record =
        DecodeFiasRecord(frame.Bytes, Setup.Settings.CodePage);
    if (!record) {
      LogLine("FIAS 记录不是有效的 " + Setup.Settings.CodePage + " 记录, 已忽略: " + shown);
      return;
    }
    const bool checkAnswer = record->Id == "LA" && session->CheckOutstanding;
    if (!checkAnswer) LogLine("FIAS 收到: " + record->Text());
    const TDateTime now = Setup.Clock();
    if (record->Id == "LS") {
      // A start, or a restarted controller: the link is described (again).
      session->LinkStarted = true;
      session->CheckOutstanding = false;
      session->StartTimer.cancel();
      for (const TFiasRecord& description : LinkDescription(Setup.Version, now))
        Send(session, description, true);
    } else if (record->Id == "LA") {
      session->CheckOutstanding = false;
      if (!checkAnswer) SetState(TState::Linked, session->Peer);
    } else if (record->Id == "LE") {
      if (!session->Ending) Send(session, LinkRecord("LE", now), true);
      Finish(session);
    } else if (TFiasKeys::IsKeyRecord(*record)) {
      Key(session, *record, now);
    }
  }

  void Key(const std::shared_ptr<TSession>& session, const TFiasRecord& record, TDateTime now) {
    const TKeyCall call = Keys.Read(record, now);
    if (!call.Operation) {
      Answer(session, record, call, TDoorlockOutcome{});
      return;
    }
    if (std::holds_alternative<TCheckout>(*call.Operation))
      LogLine("FIAS 退房: 房间(" + record.Field("RN").value_or("") + ")" +
              (record.Field("G#") ? " G#" + *record.Field("G#") : std::string()));
    std::weak_ptr<Impl> weakLink = weak_from_this();
    std::weak_ptr<TSession> weakSession = session;
    TDoorlockOperation operation = *call.Operation;
    Setup.Encoders.Submit(
        call.EncoderNo, operation,
        [weakLink, weakSession, record, call, operation](TDoorlockOutcome outcome) {
          // On the encoder's worker: its outcome line among its other lines.
          LogLine(OutcomeLine(operation, outcome));
          const std::shared_ptr<Impl> link = weakLink.lock();
          if (!link) return;
          asio::post(link->Io, [weakLink, weakSession, record, call, outcome] {
            const std::shared_ptr<Impl> link = weakLink.lock();
            if (!link) return;
            const std::shared_ptr<TSession> session = weakSession.lock();
            if (!session || !session->Open || session->Finishing) {
              LogLine("FIAS 连接已断开, 答复未发送: " + record.Text());
              return;
            }
            link->Answer(session, record, call, outcome);
          });
        });
  }

  void Answer(const std::shared_ptr<TSession>& session, const TFiasRecord& request,
              const TKeyCall& call, const TDoorlockOutcome& outcome) {
    const TFiasRecord answer = Keys.Answer(request, call, outcome, Setup.Clock());
    {
      std::lock_guard lock(StatusMutex);
      (answer.Field("AS") == "OK" ? Answered : Failed)++;
    }
    Send(session, answer, true);
  }

  asio::awaitable<void> ClientLoop() {
    auto pause = Setup.FirstRetry;
    bool outageLogged = false;
    const std::string where = ControllerAddress();
    SetState(TState::Connecting);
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
        if (!outageLogged)
          LogLine("FIAS 无法连接接口控制器 " + where + ": " + error + ", 继续尝试连接");
        outageLogged = true;
        RetryTimer->expires_after(pause);
        co_await RetryTimer->async_wait(kAsTuple);
        pause = std::min(pause * 2, Setup.LongestRetry);
        continue;
      }
      LogLine("FIAS 已连接接口控制器 " + where);
      pause = Setup.FirstRetry;
      co_await RunSession(NewSession(std::move(socket), where));
      if (Stopping) co_return;
      // The drop has been logged: the attempts that follow are the same outage.
      outageLogged = true;
      RetryTimer->expires_after(pause);
      co_await RetryTimer->async_wait(kAsTuple);
    }
  }

  asio::awaitable<void> AcceptLoop() {
    for (;;) {
      auto [ec, socket] = co_await Acceptor->async_accept(kAsTuple);
      if (ec == asio::error::operation_aborted || !Acceptor->is_open()) co_return;
      if (ec) continue;
      asio::error_code peerError;
      const tcp::endpoint endpoint = socket.remote_endpoint(peerError);
      if (peerError) continue;
      const std::string peer = PeerText(endpoint);
      if (Setup.AllowedPeer && !Setup.AllowedPeer(peer)) {
        LogLine("FIAS 拒绝来自 " + peer + " 的连接: 不在 AllowedClients 允许的地址之内");
        continue;
      }
      const std::shared_ptr<TSession> previous = Current;
      if (previous)
        LogLine("FIAS 接口控制器从 " + peer + " 重新连接, 取代 " + previous->Peer + " 的连接");
      else
        LogLine("FIAS 接口控制器已连接: " + peer);
      const auto session = NewSession(std::move(socket), peer);
      if (previous) Close(previous);
      asio::co_spawn(Io, RunSession(session), asio::detached);
    }
  }

  void Listen() {
    const auto port = static_cast<unsigned short>(Setup.Settings.Port);
    Acceptor = std::make_unique<tcp::acceptor>(Io);
    const auto openAndBind = [this](const tcp::endpoint& endpoint, bool dualStack) {
      Acceptor->open(endpoint.protocol());
      if (endpoint.protocol() == tcp::v6()) Acceptor->set_option(asio::ip::v6_only(!dualStack));
      Acceptor->set_option(tcp::acceptor::reuse_address(true));
      Acceptor->bind(endpoint);
    };
    if (!Setup.ListenAddress.empty()) {
      openAndBind(tcp::endpoint(asio::ip::make_address(Setup.ListenAddress), port), false);
    } else {
      try {
        openAndBind(tcp::endpoint(asio::ip::address_v6::any(), port), true);
      } catch (const std::system_error&) {
        asio::error_code ignored;
        Acceptor->close(ignored);
        openAndBind(tcp::endpoint(asio::ip::address_v4::any(), port), false);
      }
    }
    Acceptor->listen();
    BoundPort = Acceptor->local_endpoint().port();
  }

  void BeginStop() {
    Stopping = true;
    if (Acceptor) {
      asio::error_code ignored;
      Acceptor->close(ignored);
    }
    RetryTimer->cancel();
    const std::shared_ptr<TSession> session = Current;
    if (!session || !session->Open) {
      SignalEnded();
      return;
    }
    session->Ending = true;
    Send(session, LinkRecord("LE", Setup.Clock()), true);
    session->EndTimer.expires_after(Setup.EndWait);
    session->EndTimer.async_wait([this, session](asio::error_code ec) {
      if (!ec) Close(session);
    });
  }
};

TFiasLink::TFiasLink(TFiasLinkSetup setup) : Impl_(std::make_shared<Impl>(std::move(setup))) {}

TFiasLink::~TFiasLink() {
  Stop();
}

void TFiasLink::Start() {
  Impl& impl = *Impl_;
  if (impl.Thread.joinable()) return;
  impl.RetryTimer = std::make_unique<asio::steady_timer>(impl.Io);
  if (impl.Server()) {
    impl.Listen();
    impl.SetState(Impl::TState::Connecting);
    asio::co_spawn(impl.Io, impl.AcceptLoop(), asio::detached);
  } else {
    asio::co_spawn(impl.Io, impl.ClientLoop(), asio::detached);
  }
  impl.Guard.emplace(impl.Io.get_executor());
  impl.Thread = std::thread([&impl] { impl.Io.run(); });
}

void TFiasLink::Stop() {
  Impl& impl = *Impl_;
  if (!impl.Thread.joinable()) return;
  asio::post(impl.Io, [&impl] { impl.BeginStop(); });
  {
    std::unique_lock lock(impl.EndMutex);
    impl.EndChanged.wait_for(lock, impl.Setup.EndWait + std::chrono::milliseconds(500),
                             [&impl] { return impl.Ended; });
  }
  impl.Guard.reset();
  impl.Io.stop();
  impl.Thread.join();
  impl.SetState(Impl::TState::Off);
}

int TFiasLink::Port() const {
  return Impl_->BoundPort;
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
  return text + ", " + std::to_string(impl.Answered) +
         (impl.Answered == 1 ? " key answered, " : " keys answered, ") +
         std::to_string(impl.Failed) + " failed";
}
