/*
 * Converts calls and replies to length-prefixed binary frames and back, and moves frames over a
 * stdio stream. Encoders append fields to a frame whose header is filled in last; decoders take
 * the payload without its header and read the same fields in the same order through TReader. Each
 * encoder and its decoder must therefore change together. Malformed or oversized data raises
 * EFrameError.
 */
#include "library/DriverFrame.h"

#include <utility>

namespace driverframe {

namespace {

// These values are written into frames, so both ends must agree on them; the two sets are
// separate, and 0 and 1 mean different things in each.
enum : std::uint8_t { kTagInt = 0, kTagBytes = 1 };
enum : std::uint8_t { kTagReturned = 0, kTagHostError = 1, kTagHostEnding = 2 };

// Lowest byte first, whatever the machine's own order: 258 becomes 02 01 00 00.
void PutU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Needs at least four bytes, which callers check beforehand. The cast through unsigned char keeps
// a byte of 0x80 or more from being sign-extended over the higher ones.
std::uint32_t GetU32(std::string_view bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return value;
}

void PutBytes(std::string& out, std::string_view bytes) {
  PutU32(out, static_cast<std::uint32_t>(bytes.size()));
  out.append(bytes);
}

// A frame is written in place: room for its length, its payload, then the length put in front
// (Sealed); the payload is never copied.
std::string NewFrame(std::size_t payloadSize) {
  // The zero bytes hold the header's place until Sealed overwrites them. The reserved size is only
  // an estimate; a longer payload makes the string grow.
  std::string frame(kFrameHeader, '\0');
  frame.reserve(kFrameHeader + payloadSize);
  return frame;
}

// The frame with its payload's length in front; refuses one beyond the limit.
std::string Sealed(std::string frame) {
  const std::size_t size = frame.size() - kFrameHeader;
  if (size > kMaxFramePayload)
    throw EFrameError("frame of " + std::to_string(size) + " bytes exceeds the limit of " +
                      std::to_string(kMaxFramePayload));
  // Lowest byte first, as GetU32 reads it: a payload of 300 bytes starts the header with 2C 01.
  for (std::size_t i = 0; i < kFrameHeader; ++i)
    frame[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  return frame;
}

// Reads a payload's fields in order; every read checks that the bytes are there.
class TReader {
 public:
  explicit TReader(std::string_view bytes) : Bytes_(bytes) {}

  std::uint8_t Byte() {
    Need(1);
    return static_cast<std::uint8_t>(Bytes_[Pos_++]);
  }
  std::uint32_t U32() {
    Need(4);
    std::uint32_t value = GetU32(Bytes_.substr(Pos_, 4));
    Pos_ += 4;
    return value;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::string Bytes() {
    std::uint32_t size = U32();
    Need(size);
    std::string value(Bytes_.substr(Pos_, size));
    Pos_ += size;
    return value;
  }
  // A count of following items, each at least `least` bytes long: more than the bytes left
  // can hold is a short frame, found before anything is reserved for them.
  std::uint32_t Count(std::size_t least) {
    std::uint32_t count = U32();
    // Dividing the bytes left avoids the overflow that multiplying the count could bring. With 20
    // bytes left and items of at least 5, a count of 4 passes and 5 raises.
    if (count > (Bytes_.size() - Pos_) / least)
      throw EFrameError("short frame: count " + std::to_string(count) + " beyond its end");
    return count;
  }
  // Rejects leftover bytes, so a payload longer than its fields is an error and not silently
  // accepted.
  void End() const {
    if (Pos_ != Bytes_.size())
      throw EFrameError("frame has " + std::to_string(Bytes_.size() - Pos_) +
                        " bytes after its end");
  }

 private:
  // Pos_ never passes the end, so the subtraction cannot wrap; adding size to Pos_ instead could
  // overflow where size_t has 32 bits.
  void Need(std::size_t size) const {
    if (Bytes_.size() - Pos_ < size)
      throw EFrameError("short frame: " + std::to_string(size) + " bytes needed at offset " +
                        std::to_string(Pos_) + " of " + std::to_string(Bytes_.size()));
  }

  // Not owned: the payload must outlive the reader. Strings returned by Bytes are copies and may
  // outlive both.
  std::string_view Bytes_;
  std::size_t Pos_ = 0;
};

void PutInputs(std::string& out, const std::vector<TValue>& inputs) {
  PutU32(out, static_cast<std::uint32_t>(inputs.size()));
  for (const TValue& input : inputs) {
    if (const auto* number = std::get_if<std::int32_t>(&input)) {
      out.push_back(static_cast<char>(kTagInt));
      PutU32(out, static_cast<std::uint32_t>(*number));
    } else {
      out.push_back(static_cast<char>(kTagBytes));
      PutBytes(out, std::get<std::string>(input));
    }
  }
}

std::vector<TValue> GetInputs(TReader& reader) {
  std::vector<TValue> inputs;
  // The smallest input takes 5 bytes: its tag and either a number or the length of an empty
  // string.
  std::uint32_t count = reader.Count(5);
  inputs.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t tag = reader.Byte();
    if (tag == kTagInt)
      inputs.emplace_back(reader.I32());
    else if (tag == kTagBytes)
      inputs.emplace_back(reader.Bytes());
    else
      throw EFrameError("unknown input tag " + std::to_string(tag));
  }
  return inputs;
}

}  // namespace

// Decides from a reply whether a following call applies. Only the masked bits count: status 0x12
// with mask 0x0F leaves 2, so the call follows when Value is 2. Mask 0 with Value 0 follows any
// returned status, but a host error or ending never leads on.
bool Follows(const TReply& reply, const TFollowingCall& next) {
  return !reply.HostError && !reply.HostEnding &&
         (static_cast<std::uint32_t>(reply.Status) & next.Mask) ==
             static_cast<std::uint32_t>(next.Value);
}

std::string EncodeCall(const TCall& call) {
  std::string frame = NewFrame(64 + call.Function.size());
  PutBytes(frame, call.Function);
  PutInputs(frame, call.Inputs);
  PutU32(frame, static_cast<std::uint32_t>(call.Then.size()));
  for (const TFollowingCall& next : call.Then) {
    PutBytes(frame, next.Function);
    PutInputs(frame, next.Inputs);
    PutU32(frame, next.Mask);
    PutU32(frame, static_cast<std::uint32_t>(next.Value));
  }
  return Sealed(std::move(frame));
}

std::string EncodeReply(const TReply& reply) {
  // The 16 covers the fixed fields: tag, status and output count take 9 bytes, tag and error
  // length take 5.
  std::size_t size = 16 + reply.Error.size();
  for (const std::string& output : reply.Outputs) size += 4 + output.size();
  std::string frame = NewFrame(size);
  // An error or ending frame carries only its text, dropping status and outputs. With both flags
  // set, the error tag wins.
  if (reply.HostError || reply.HostEnding) {
    frame.push_back(static_cast<char>(reply.HostError ? kTagHostError : kTagHostEnding));
    PutBytes(frame, reply.Error);
  } else {
    frame.push_back(static_cast<char>(kTagReturned));
    PutU32(frame, static_cast<std::uint32_t>(reply.Status));
    PutU32(frame, static_cast<std::uint32_t>(reply.Outputs.size()));
    for (const std::string& output : reply.Outputs) PutBytes(frame, output);
  }
  return Sealed(std::move(frame));
}

TCall DecodeCall(std::string_view payload) {
  TReader reader(payload);
  TCall call;
  call.Function = reader.Bytes();
  call.Inputs = GetInputs(reader);
  // Each following call takes at least its name's length, its input count, mask and value.
  std::uint32_t following = reader.Count(16);
  // Grown one by one, because the count is checked only against the least size of 16 bytes each; a
  // truncated later call still raises in the reader.
  for (std::uint32_t i = 0; i < following; ++i) {
    TFollowingCall next;
    next.Function = reader.Bytes();
    next.Inputs = GetInputs(reader);
    next.Mask = reader.U32();
    next.Value = reader.I32();
    call.Then.push_back(std::move(next));
  }
  reader.End();
  return call;
}

TReply DecodeReply(std::string_view payload) {
  TReader reader(payload);
  TReply reply;
  std::uint8_t tag = reader.Byte();
  if (tag == kTagHostError || tag == kTagHostEnding) {
    reply.HostError = tag == kTagHostError;
    reply.HostEnding = tag == kTagHostEnding;
    reply.Error = reader.Bytes();
  } else if (tag == kTagReturned) {
    reply.Status = reader.I32();
    // An empty output still takes the 4 bytes of its length.
    std::uint32_t count = reader.Count(4);
    for (std::uint32_t i = 0; i < count; ++i) reply.Outputs.push_back(reader.Bytes());
  } else {
    throw EFrameError("unknown reply tag " + std::to_string(tag));
  }
  reader.End();
  return reply;
}

// Tells a caller collecting bytes whether a whole frame is at the front. No value means more bytes
// are needed; otherwise the result includes the header, and bytes beyond it are left alone.
std::optional<std::size_t> CompleteFrameSize(std::string_view bytes) {
  if (bytes.size() < kFrameHeader) return std::nullopt;
  std::uint32_t size = GetU32(bytes);
  // Checked as soon as the header is there, so an oversized frame is refused without waiting for
  // its payload.
  if (size > kMaxFramePayload)
    throw EFrameError("frame of " + std::to_string(size) + " bytes exceeds the limit of " +
                      std::to_string(kMaxFramePayload));
  if (bytes.size() - kFrameHeader < size) return std::nullopt;
  return kFrameHeader + size;
}

std::optional<std::string> ReadFrame(std::FILE* stream) {
  char header[kFrameHeader];
  std::size_t got = std::fread(header, 1, kFrameHeader, stream);
  // The stream ending before a frame's first byte is a normal end; a read error, or an end inside
  // the header, raises below.
  if (got == 0 && !std::ferror(stream)) return std::nullopt;
  if (got < kFrameHeader)
    throw EFrameError("short frame: the stream ended after " + std::to_string(got) + " bytes");
  std::uint32_t size = GetU32(std::string_view(header, kFrameHeader));
  // Has to come before the allocation, whose size is taken from the stream.
  if (size > kMaxFramePayload)
    throw EFrameError("frame of " + std::to_string(size) + " bytes exceeds the limit of " +
                      std::to_string(kMaxFramePayload));
  std::string payload(size, '\0');
  // An empty payload needs no read and comes back as an empty string, distinct from the missing
  // value at the stream's end.
  got = size == 0 ? 0 : std::fread(payload.data(), 1, size, stream);
  if (got < size)
    throw EFrameError("short frame: " + std::to_string(got) + " of " + std::to_string(size) +
                      " bytes before the stream ended");
  return payload;
}

// Expects an already sealed frame. The flush moves it out of the stdio buffer, where it could
// otherwise sit while the other end waits; false when either step fails, possibly with part of the
// frame written.
bool WriteFrame(std::FILE* stream, std::string_view frame) {
  return std::fwrite(frame.data(), 1, frame.size(), stream) == frame.size() &&
         std::fflush(stream) == 0;
}

}  // namespace driverframe
