// The FIAS link to the PMS's interface controller, kept on a thread of its own: as a client
// it connects at start and connects again while the controller is away; as a server it
// listens, and a new connection replaces the old one. It answers link starts with the
// service's description, checks a quiet link, ends it with LE both ways, and hands key records
// to the encoders, answering each as it finishes. Every record received and sent is logged
// (the link checks excepted), and so is each operation's outcome line.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "frontends/fias/FiasKeys.h"
#include "frontends/fias/FiasSettings.h"
#include "text/DateTime.h"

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
  // How long the service waits for the controller's LS before it sends its own.
  std::chrono::milliseconds LinkStartWait{5000};
  // The first and the longest pause between connection attempts (client role).
  std::chrono::milliseconds FirstRetry{1000};
  std::chrono::milliseconds LongestRetry{30000};
  // How long a stop waits for the controller's LE.
  std::chrono::milliseconds EndWait{2000};
  // How long the link may be quiet before it is checked; zero: Settings.LinkCheckMinutes.
  std::chrono::milliseconds LinkCheck{0};
};

class TFiasLink {
 public:
  explicit TFiasLink(TFiasLinkSetup setup);
  // Stops as Stop does.
  ~TFiasLink();
  TFiasLink(const TFiasLink&) = delete;
  TFiasLink& operator=(const TFiasLink&) = delete;

  // Starts the link's thread: the client role begins connecting, the server role listens.
  // Raises with the system's text when the server role's port can't be bound.
  void Start();
  // Sends LE on a link that is up, waits for the controller's LE (at most EndWait), closes
  // and ends the thread. Answers of keys still on an encoder are not sent.
  void Stop();

  // The port listened on (server role; useful when asked for port 0); 0 otherwise.
  int Port() const;
  // The link's state and counts for the service's status: "FIAS linked to 10.0.0.5:5010, 3
  // keys answered, 1 failed", "FIAS connecting since 2026-12-17 11:58:03, ...", "FIAS off".
  std::string StatusText() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> Impl_;
};
