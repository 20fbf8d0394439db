#include "net/ConnectionAdmission.h"

#include <asio/post.hpp>

#include "log/LogFileUnit.h"

namespace {

// The peer as the allow-list sees it: an IPv4 peer of a dual-stack socket as IPv4.
TIpAddress PeerAddress(const asio::ip::address& address) {
  if (address.is_v4()) return TIpAddress::V4Of(address.to_v4().to_bytes());
  return TIpAddress::V6Of(address.to_v6().to_bytes());
}

}  // namespace

std::shared_ptr<TConnectionLink> TConnectionAdmission::Admit(asio::ip::tcp::socket socket) {
  asio::error_code peerError;
  const asio::ip::tcp::endpoint peerEndpoint = socket.remote_endpoint(peerError);
  if (peerError) return nullptr;  // gone already; the socket closes here
  const TIpAddress peer = PeerAddress(peerEndpoint.address());
  if (!Rules_.Allowed.Allows(peer)) {
    LogRefusal("拒绝来自 " + peer.ToString() + " 的连接: 不在 AllowedClients 允许的地址之内");
    socket.close(peerError);
    return nullptr;
  }
  auto link = std::make_shared<TConnectionLink>(std::move(socket));
  link->Peer = peer.ToString();
  const TConnectionTable::TAdmission admission = Connections_.Admit(peer, link);
  switch (admission.Result) {
    case TConnectionTable::TAdmit::kStopping:
      return nullptr;
    case TConnectionTable::TAdmit::kPeerFull:
      LogRefusal("拒绝来自 " + link->Peer + " 的连接: 已有 " + std::to_string(Rules_.MaxPerClient) +
                 " 个连接且都不空闲 (MaxConnectionsPerClient)");
      link->Close();
      return nullptr;
    case TConnectionTable::TAdmit::kAdmitted:
      break;
  }
  // The peer's oldest idle connection makes room, closed on its own strand; one whose request
  // has just reached the device is closed once that is answered.
  if (const auto evicted = admission.Evicted)
    asio::post(evicted->Socket.get_executor(), [evicted] { evicted->Evict(); });
  return link;
}

void TConnectionAdmission::LogRest() {
  if (auto rest = Refusals_.Rest()) LogLine(Log_, *rest);
}

void TConnectionAdmission::LogRefusal(const std::string& line) {
  if (auto text = Refusals_.Refused(line, Rules_.Now())) LogLine(Log_, *text);
}
