// The encoder driver over the simulated encoder, its library in the server and in a driver
// host: each card operation comes to the same result, log lines and beeps either way, whatever
// the card call's status; in the host, the card call and the beep after it are one round trip.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "SimTestSupport.h"
#include "device/KindLibrary.h"
#include "kinds/door/EncoderLibrary.h"
#include "kinds/door/VarnokMFDoorlockUnit.h"
#include "settings/SysOptionUnit.h"

namespace {

enum class TOp { Issue, Read, Erase };

struct TRow {
  const char* Name;
  TOp Op;
  // What the simulated encoder's card call returns, and whether a card lies on it.
  int Result;
  bool Card;
};

void PrintTo(const TRow& row, std::ostream* os) {
  *os << row.Name;
}

// What one operation came to.
struct TDone {
  bool Ok = false;
  std::uint64_t CardNo = 0;
  std::vector<std::string> Lines;
  std::string Beeps;
  // The round trips to the host (none inline).
  std::uint64_t Frames = 0;
};

TDone Operate(const TRow& row, TSysOption::TDriverHost where) {
  kindstest::TSimDir sim;
  sim.Install(NewICDLLFileName);
  const std::string result = std::to_string(row.Result);
  sim.WriteIni("EncoderSim.ini", "[Card]\nPresent=" + std::string(row.Card ? "1" : "0") +
                                     "\nNumber=1A2B\n[Result]\nIssueData=" + result +
                                     "\nReadData=" + result + "\nCancelCard=" + result + "\n");
  TSysOption settings("");
  settings.DriverHost = where;
  testsupport::LogCapture log;
  TKindLibrary<TNewICDLL> library(sim.Dir(), "encoder", settings, TVarnokMFDoorlock::CallSequences,
                                  log.File());
  TVarnokMFDoorlock driver(library.Functions(), nullptr, {}, log.File());
  const std::uint64_t framesBefore = library.Hosted() ? library.Hosted()->CallFrames() : 0;

  TDone done;
  switch (row.Op) {
    case TOp::Issue:
      done.Ok = driver.IssueCard({{"R1", "00", "01", "01", ""},
                                  EncodeDateTime({2026, 12, 18, 14, 0}),
                                  EncodeDateTime({2026, 12, 20, 12, 0}),
                                  false},
                                 done.CardNo);
      break;
    case TOp::Read:
      done.Ok = driver.ReadCard(done.CardNo);
      break;
    case TOp::Erase:
      done.Ok = driver.EraseCard();
      break;
  }
  done.Lines = log.Lines();
  done.Beeps = sim.Value("EncoderSim.ini", "Counters", "Beeps").value_or("0");
  if (library.Hosted()) done.Frames = library.Hosted()->CallFrames() - framesBefore;
  return done;
}

class HostedEncoder : public ::testing::TestWithParam<TRow> {};

// The beep follows a card call whose status (its low 8 bits) is 0, and no other: in the host
// as in the server, where the one round trip carries both calls or the card call alone.
TEST_P(HostedEncoder, ACardCallAndItsBeepAreOneRoundTripAndEndAsInTheServer) {
  const TRow& row = GetParam();
  const TDone inlined = Operate(row, TSysOption::TDriverHost::Inline);
  const TDone hosted = Operate(row, TSysOption::TDriverHost::Process);
  const bool beeps = (row.Result & 0xFF) == 0 && row.Card;
  EXPECT_EQ(inlined.Beeps, beeps ? "1" : "0");
  EXPECT_EQ(hosted.Beeps, inlined.Beeps);
  EXPECT_EQ(hosted.Ok, inlined.Ok);
  EXPECT_EQ(hosted.CardNo, inlined.CardNo);
  EXPECT_EQ(hosted.Lines, inlined.Lines);
  EXPECT_EQ(hosted.Frames, 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, HostedEncoder,
                         ::testing::Values(TRow{"IssueDone", TOp::Issue, 0, true},
                                           TRow{"IssueDoneHighBits", TOp::Issue, 256, true},
                                           TRow{"IssueNoCard", TOp::Issue, 0, false},
                                           TRow{"IssueFailedHighBits", TOp::Issue, 0x104, true},
                                           TRow{"ReadDone", TOp::Read, 0, true},
                                           TRow{"ReadDoneAllHighBits", TOp::Read, -256, true},
                                           TRow{"ReadConfigError", TOp::Read, 11, true},
                                           TRow{"EraseDone", TOp::Erase, 0, true},
                                           TRow{"EraseDoneHighBits", TOp::Erase, 512, true},
                                           TRow{"EraseFailed", TOp::Erase, 9, true}),
                         [](const ::testing::TestParamInfo<TRow>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
