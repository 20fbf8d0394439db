// One call to a driver library and its reply, as they cross between the server and a driver
// host over a pair of byte streams. Plain C++: the host program builds it for every platform.
//
// A frame is a 32-bit little-endian payload length followed by the payload; a payload longer
// than kMaxFramePayload is refused on both sides. Inside a payload every integer is 32-bit
// little-endian and every byte string is its 32-bit length followed by its bytes.
//
//   call:  the function's exported name (bytes), its inputs, then the count of the calls that
//          follow it, each as its name (bytes), its inputs, and its condition: a mask and a
//          value (each 32 bits); inputs are their count, then each input as a tag byte (0 an
//          int32, 1 a byte string) and its value
//   reply: a tag byte (0 the function returned, 1 the host could not make the call), then
//          - returned: the status (int32), the count of outputs, each output buffer (bytes,
//            whole, as the library left it)
//          - host error: the text (bytes)
//
// A call and the calls that follow it are one round trip: the host makes the first, then each
// following one while the call before it returned a status s with (s & mask) == value, and
// stops at the first that does not (or that it could not make). Each call made has its reply,
// sent as soon as the call returns, so a later call that hangs or ends the host loses none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace driverframe {

// The largest payload either side accepts.
inline constexpr std::uint32_t kMaxFramePayload = 1u << 20;
// Bytes of the length that leads every frame.
inline constexpr std::size_t kFrameHeader = 4;

// A frame that is short, oversized or does not parse.
class EFrameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One input of a call: an integer or a byte string (a text, a buffer's contents).
using TValue = std::variant<std::int32_t, std::string>;

// A call made after another in the same round trip, when the status the call before it
// returned meets the condition (status & Mask) == Value.
struct TFollowingCall {
  std::string Function;
  std::vector<TValue> Inputs;
  std::uint32_t Mask = 0;
  std::int32_t Value = 0;
  bool operator==(const TFollowingCall&) const = default;
};

struct TCall {
  std::string Function;
  std::vector<TValue> Inputs;
  // The calls that follow this one, in order; each is made only when the one before it was.
  std::vector<TFollowingCall> Then = {};
  bool operator==(const TCall&) const = default;
};

struct TReply {
  // True when the host could not make the call (no such function, not loaded); Error says why.
  bool HostError = false;
  // True when the host ends in the middle of the call (the library faulted); Error says how.
  bool HostEnding = false;
  std::string Error;
  std::int32_t Status = 0;
  // The output buffers in the order of the function's parameters.
  std::vector<std::string> Outputs;
  bool operator==(const TReply&) const = default;

  static TReply Failed(std::string text) {
    TReply reply;
    reply.HostError = true;
    reply.Error = std::move(text);
    return reply;
  }
  static TReply Ending(std::string text) {
    TReply reply;
    reply.HostEnding = true;
    reply.Error = std::move(text);
    return reply;
  }
};

// Whether `next` is made after the call that gave `reply`: that call returned (the host made
// it) with a status that meets next's condition.
bool Follows(const TReply& reply, const TFollowingCall& next);

// Whole frames (length and payload).
std::string EncodeCall(const TCall& call);
std::string EncodeReply(const TReply& reply);
// From one frame's payload. Raise EFrameError on a payload that ends early, carries bytes
// after its last field or holds an unknown tag.
TCall DecodeCall(std::string_view payload);
TReply DecodeReply(std::string_view payload);

// The size of the whole frame at the start of `bytes` when it is all there, nothing while
// more bytes are needed. Raises EFrameError when the length says more than kMaxFramePayload.
std::optional<std::size_t> CompleteFrameSize(std::string_view bytes);

// Reads one frame's payload from a blocking stream. Nothing at a clean end of the stream
// (before a frame's first byte); raises EFrameError on an end inside a frame, a read error or
// an oversized length.
std::optional<std::string> ReadFrame(std::FILE* stream);
// Writes one whole frame and flushes it; false when the stream fails.
bool WriteFrame(std::FILE* stream, std::string_view frame);

}  // namespace driverframe
