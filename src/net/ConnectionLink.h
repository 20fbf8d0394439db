// One accepted connection: its socket, and what the device worker and the connection's strand
// share about it. Every close of the socket goes through here, once.
#pragma once

#include <asio/ip/tcp.hpp>

#include <mutex>
#include <string>

#include "net/PeerConnections.h"

struct TConnectionLink {
  explicit TConnectionLink(asio::ip::tcp::socket socket) : Socket(std::move(socket)) {}

  // Closes the socket once; the caller holds Mutex.
  void CloseLocked();
  void Close();
  // At a stop: closes the connection unless its request runs on the device worker; that one
  // finishes, its response is delivered, then the connection closes.
  void CloseUnlessBusy();
  // Makes room for a newer connection of its peer: closed now, or once the request that has
  // just reached the device worker is answered.
  void Evict();
  // The request work has left the device worker; closes the connection when a stop or an
  // eviction came meanwhile (what the socket has taken still reaches the client).
  void WorkEnded(bool stopping);

  asio::ip::tcp::socket Socket;
  // The peer's address, for the log.
  std::string Peer;
  // Its entry in the table of each peer's connections; 0 until admitted.
  TPeerConnections::TId Id = 0;
  // Guards the fields below and every close of the socket.
  std::mutex Mutex;
  bool Closed = false;
  // While the request work runs on the device worker: a stop lets it finish instead of
  // closing the connection under it.
  bool Busy = false;
  // Closed to make room for a newer connection of its peer.
  bool Evicted = false;
  // Response bytes that the socket did not take at once; the connection's strand delivers
  // them after the request work.
  std::string Pending;
};
