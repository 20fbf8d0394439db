// The driver host's framing over any bytes: the length check never misreads, and a payload
// that decodes as a call or a reply is the one encoding of what it decoded to, so nothing a
// broken host or server writes is taken for something else.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "library/DriverFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    if (auto frame = driverframe::CompleteFrameSize(bytes)) {
      FUZZ_REQUIRE(*frame >= driverframe::kFrameHeader && *frame <= bytes.size());
    }
  } catch (const driverframe::EFrameError&) {
    FUZZ_REQUIRE(bytes.size() >= driverframe::kFrameHeader);
  }
  if (size > driverframe::kMaxFramePayload) return 0;
  std::string payload(bytes);
  try {
    driverframe::TCall call = driverframe::DecodeCall(payload);
    FUZZ_REQUIRE(driverframe::EncodeCall(call).substr(driverframe::kFrameHeader) == payload);
  } catch (const driverframe::EFrameError&) {
  }
  try {
    driverframe::TReply reply = driverframe::DecodeReply(payload);
    FUZZ_REQUIRE(driverframe::EncodeReply(reply).substr(driverframe::kFrameHeader) == payload);
  } catch (const driverframe::EFrameError&) {
  }
  return 0;
}
