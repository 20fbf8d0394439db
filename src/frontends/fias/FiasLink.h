// The FIAS link to the PMS's interface controller, kept on a thread of its own: as a client
// it connects at start and connects again while the controller is away; as a server it
// listens, and a new connection that speaks FIAS replaces the old one. It answers link starts
// with the service's description, takes key records once the link is alive, checks a quiet
// link and ends a dead one, ends it with LE both ways, and hands key records to the encoders,
// answering each as it finishes; an answer no link could take is kept for the next one. Every
// record received and sent is logged (the link checks excepted), and so is each operation's
// outcome line.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "frontends/fias/FiasKeys.h"
#include "frontends/fias/FiasSettings.h"
#include "text/DateTime.h"

class TLogFile;

struct TFiasLinkSetup {
  TFiasSettings Settings;
  // The program's version, for LD.
  std::string Version;
  TKeyEncoders Encoders;
  // Server role: the local address to listen on (empty: every address) and whether a peer
  // may connect (its address as text; empty: anyone).
  std::string ListenAddress;
  std::function<bool(const std::string& peer)> AllowedPeer;
  // The present moment, for DA and TI and the check-in of a key without one.
  TClock Clock = SystemNow;
  // Where the link's lines go (the run's log); null: nowhere. It outlives the link.
  const TLogFile* Log = nullptr;
  // How long the service waits for the controller's LS before it sends its own.
  std::chrono::milliseconds LinkStartWait{5000};
  // The first and the longest pause between connection attempts (client role), and how long a
  // link must stay alive for the pause to start over from the first.
  std::chrono::milliseconds FirstRetry{1000};
  std::chrono::milliseconds LongestRetry{30000};
  std::chrono::milliseconds StableLink{60000};
  // How long a stop waits for the controller's LE.
  std::chrono::milliseconds EndWait{2000};
  // How long the link may be quiet before it is checked; zero: Settings.LinkCheckMinutes.
  std::chrono::milliseconds LinkCheck{0};
  // How long the controller has to send any record after the check before the link is taken
  // for dead and ended.
  std::chrono::milliseconds CheckAnswerWait{60000};
  // An LS this soon after the description last went out is a repeat and is not answered.
  std::chrono::milliseconds RepeatedStart{1000};
  // Server role: how long a new connection may stay silent before it is closed, and how many
  // silent ones may wait at once (the oldest closed beyond that).
  std::chrono::milliseconds SilentWait{60000};
  std::size_t MostSilent = 16;
  // How many answers are kept for the next link at most.
  std::size_t MostHeldAnswers = 1000;
};

class TFiasLink {
 public:
  explicit TFiasLink(TFiasLinkSetup setup);
  // Stops as Stop does.
  ~TFiasLink();
  TFiasLink(const TFiasLink&) = delete;
  TFiasLink& operator=(const TFiasLink&) = delete;

  // The server role binds its port (not listening yet); raises with the system's text when it
  // can't. Nothing in the client role.
  void Bind();
  // Starts the link's thread: the client role begins connecting, the server role listens
  // (binding first when Bind was not called).
  void Start();
  // Begins the stop and returns at once: no connection is taken any more, a key record that
  // comes is answered BY, and keys queued on an encoder are not carried out; the key under
  // way on an encoder is finished and answered.
  void BeginStop();
  // Stops: begins the stop when that was not done, waits for the keys under way, then sends LE
  // on a link that is up, waits for the controller's LE (at most EndWait), closes and ends the
  // thread. False when the keys took longer than `patience` (it still waited for them).
  // Answers kept for a link that never came are logged as lost.
  bool Stop(std::chrono::milliseconds patience = std::chrono::milliseconds::max());

  // The port listened on (server role; useful when asked for port 0); 0 otherwise.
  int Port() const;
  // Server role: accepts that failed for want of descriptors and were retried after a pause.
  std::size_t AcceptBackoffs() const;
  // The link's state and counts for the service's status: "FIAS linked to 10.0.0.5:5010, 3
  // keys answered, 1 failed", "FIAS connecting to 10.0.0.5:5010 since 2026-12-17 11:58:03
  // (the outage's start), ...", "FIAS off"; answers delivered on a later link and answers
  // lost are counted when there are any (", 2 answered late, 1 answer lost").
  std::string StatusText() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> Impl_;
};
