// The framing of a driver host's calls and replies: what is written reads back the same, and
// a short, oversized or malformed frame is refused with an error rather than misread.
#include "library/DriverFrame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using driverframe::CompleteFrameSize;
using driverframe::EFrameError;
using driverframe::kFrameHeader;
using driverframe::kMaxFramePayload;
using driverframe::TCall;
using driverframe::TReply;
using ::testing::HasSubstr;

std::string Payload(const std::string& frame) {
  return frame.substr(kFrameHeader);
}

// Builds the counts and lengths of hand-made payloads, lowest byte first whatever the machine's
// own order: 100 becomes the hex bytes 64 00 00 00.
std::string LittleEndian(std::uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return bytes;
}

TReply Returned(std::int32_t status, std::vector<std::string> outputs) {
  TReply reply;
  reply.Status = status;
  reply.Outputs = std::move(outputs);
  return reply;
}

// The length is given because the text holds a zero byte; without it the string would end after
// the a. The 0xff is not valid UTF-8, so the framing has to carry plain bytes.
const std::string kBinary("a\0b\xff", 4);

const std::vector<TCall> kCalls = {
    {"HandBeep", {}},
    {"IssueData", {std::string("0123|张三"), std::int32_t{-1}, std::int32_t{0x7fffffff}}},
    {"", {std::string(), kBinary, std::int32_t{0}}},
    // Calls that follow, each on its condition.
    {"ReadData",
     {std::int32_t{1}},
     {{"BeepNow", {}, 0xFFu, 0}, {"IssueData", {kBinary, std::int32_t{-3}}, 0xFFFFFFFFu, -1}}},
};

// The 256-byte string has the length bytes 00 01 00 00, so a reader that took only the first of
// them would see an empty string.
const std::vector<TReply> kReplies = {
    Returned(0, {}),
    Returned(-5, {std::string(256, 'x'), kBinary, ""}),
    TReply::Failed("无法加载手牌驱动库 /x/libHandTag.so: no such file"),
    TReply::Failed(""),
    TReply::Ending("异常 0xC0000005 (EXCEPTION_ACCESS_VIOLATION)"),
};

TEST(DriverFrameTest, CallsAndRepliesReadBackAsWritten) {
  for (const TCall& call : kCalls) {
    SCOPED_TRACE("call " + call.Function);
    std::string frame = driverframe::EncodeCall(call);
    EXPECT_EQ(CompleteFrameSize(frame), frame.size());
    // The next frame's bytes after this one's are not part of it.
    EXPECT_EQ(CompleteFrameSize(frame + frame.substr(0, 3)), frame.size());
    EXPECT_EQ(driverframe::DecodeCall(Payload(frame)), call);
  }
  for (const TReply& reply : kReplies) {
    SCOPED_TRACE("reply " + reply.Error + " " + std::to_string(reply.Status));
    std::string frame = driverframe::EncodeReply(reply);
    EXPECT_EQ(CompleteFrameSize(frame), frame.size());
    EXPECT_EQ(driverframe::DecodeReply(Payload(frame)), reply);
  }
}

// Cuts each frame at every size below its full one. No shortened payload may decode, or a
// half-received call could pass for a complete one.
TEST(DriverFrameTest, ShortFramesAreIncompleteAndShortPayloadsRefused) {
  std::vector<std::string> frames;
  for (const TCall& call : kCalls) frames.push_back(driverframe::EncodeCall(call));
  for (const TReply& reply : kReplies) frames.push_back(driverframe::EncodeReply(reply));
  for (std::size_t f = 0; f < frames.size(); ++f) {
    const std::string& frame = frames[f];
    // The calls were pushed first, so with four of them frames 0 to 3 are calls and the rest
    // replies.
    bool isCall = f < kCalls.size();
    for (std::size_t size = 0; size < frame.size(); ++size) {
      SCOPED_TRACE("frame " + std::to_string(f) + " cut to " + std::to_string(size));
      EXPECT_EQ(CompleteFrameSize(frame.substr(0, size)), std::nullopt);
      // Below the header the unsigned subtraction in the next step would wrap round and take the
      // whole payload, which does decode. A cut at exactly kFrameHeader goes on with an empty
      // payload, which must be refused too.
      if (size < kFrameHeader) continue;
      std::string payload = frame.substr(kFrameHeader, size - kFrameHeader);
      if (isCall)
        EXPECT_THROW(driverframe::DecodeCall(payload), EFrameError);
      else
        EXPECT_THROW(driverframe::DecodeReply(payload), EFrameError);
    }
  }
}

TEST(DriverFrameTest, MalformedPayloadsAreRefused) {
  struct TCase {
    const char* Name;
    bool IsCall;
    std::string Payload;
    // Part of the expected message, so that a payload refused for the wrong reason still fails its
    // case.
    const char* Error;
  };
  std::string beep = Payload(driverframe::EncodeCall({"HandBeep", {}}));
  std::string noInputs = LittleEndian(0) + LittleEndian(0);
  // A call is laid out as its name, its counted inputs, each a tag byte and a value, and its
  // counted following calls; a reply starts with a tag byte. The zero tag is spelled
  // std::string(1, '\0') because the literal alone would convert to an empty string. In the case
  // of the overlong string the length says 100 and three bytes follow.
  const TCase cases[] = {
      {"bytes after the last field", true, beep + "x", "after its end"},
      {"unknown input tag", true, LittleEndian(0) + LittleEndian(1) + "\x07" + LittleEndian(0),
       "unknown input tag 7"},
      // A count that the bytes left cannot hold.
      {"input count beyond the end", true, LittleEndian(0) + LittleEndian(0xffffffff),
       "short frame"},
      {"following calls' count beyond the end", true,
       LittleEndian(0) + LittleEndian(0) + LittleEndian(0x10000000), "short frame"},
      {"unknown input tag of a following call", true,
       noInputs + LittleEndian(1) + LittleEndian(0) + LittleEndian(1) + "\x09" + LittleEndian(0) +
           LittleEndian(0) + LittleEndian(0),
       "unknown input tag 9"},
      {"unknown reply tag", false, "\x05" + LittleEndian(0), "unknown reply tag 5"},
      {"output count beyond the end", false,
       std::string(1, '\0') + noInputs.substr(0, 4) + LittleEndian(0x10000000), "short frame"},
      {"string longer than the payload", false, "\x01" + LittleEndian(100) + "abc", "short frame"},
      {"empty reply", false, "", "short frame"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      if (c.IsCall)
        driverframe::DecodeCall(c.Payload);
      else
        driverframe::DecodeReply(c.Payload);
      ADD_FAILURE() << "accepted";
    } catch (const EFrameError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.Error));
    }
  }
}

TEST(DriverFrameTest, OversizedFramesAreRefusedOnBothSides) {
  // The limit itself is allowed: a length of exactly kMaxFramePayload waits for its bytes.
  EXPECT_EQ(CompleteFrameSize(LittleEndian(kMaxFramePayload)), std::nullopt);
  try {
    CompleteFrameSize(LittleEndian(kMaxFramePayload + 1));
    ADD_FAILURE() << "accepted";
  } catch (const EFrameError& error) {
    EXPECT_THAT(error.what(), HasSubstr("exceeds the limit"));
  }
  // The largest length four bytes can hold. Read as a signed number it would be -1, and with 4
  // added in 32 bits it would wrap to 3; either would slip under the limit.
  EXPECT_THROW(CompleteFrameSize(LittleEndian(0xffffffff)), EFrameError);
  // Nor is one written.
  EXPECT_THROW(driverframe::EncodeReply(Returned(0, {std::string(kMaxFramePayload, 'x')})),
               EFrameError);
  // The string fills the limit on its own, so the fields around it take the payload over.
  EXPECT_THROW(driverframe::EncodeCall({"IssueData", {std::string(kMaxFramePayload, 'x')}}),
               EFrameError);
}

// A stream holding the bytes, read from its start.
std::unique_ptr<std::FILE, int (*)(std::FILE*)> StreamOf(const std::string& bytes) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::tmpfile(), &std::fclose);
  std::fwrite(bytes.data(), 1, bytes.size(), stream.get());
  // C asks for a repositioning between writing and reading the same stream, and the reader has to
  // start at the first byte.
  std::rewind(stream.get());
  return stream;
}

TEST(DriverFrameTest, StreamsGiveFramesInTurnAndRefuseACutOrOversizedOne) {
  std::string first = driverframe::EncodeCall(kCalls[1]);
  std::string second = driverframe::EncodeReply(kReplies[1]);
  auto whole = StreamOf(first + second);
  EXPECT_EQ(driverframe::ReadFrame(whole.get()), Payload(first));
  EXPECT_EQ(driverframe::ReadFrame(whole.get()), Payload(second));
  // A clean end between frames is the end of the calls, not an error.
  EXPECT_EQ(driverframe::ReadFrame(whole.get()), std::nullopt);

  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Error;
  };
  // The length is judged before the payload is read: the oversized case has only three bytes after
  // it and must fail for the limit, not as a short frame.
  const TCase cases[] = {
      {"end inside the length", first.substr(0, 3), "short frame"},
      {"end inside the payload", first.substr(0, first.size() - 1), "short frame"},
      {"oversized length", LittleEndian(kMaxFramePayload + 1) + "abc", "exceeds the limit"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto stream = StreamOf(c.Bytes);
    try {
      driverframe::ReadFrame(stream.get());
      ADD_FAILURE() << "accepted";
    } catch (const EFrameError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.Error));
    }
  }

  // WriteFrame is handed the whole frame, header included, as the encoder made it; ReadFrame gives
  // back the payload alone.
  auto written = StreamOf("");
  ASSERT_TRUE(driverframe::WriteFrame(written.get(), second));
  std::rewind(written.get());
  EXPECT_EQ(driverframe::ReadFrame(written.get()), Payload(second));
}

}  // namespace
