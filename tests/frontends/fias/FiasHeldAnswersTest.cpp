// Answers kept for the next link: in order, the oldest given up beyond the limit, and a request
// sent again answered with its kept answer only when it is the same request.
#include "frontends/fias/FiasHeldAnswers.h"

#include <gtest/gtest.h>

namespace {

TFiasRecord Record(const std::string& text) {
  return *ParseFiasRecord(text);
}

TEST(FiasHeldAnswersTest, KeptInOrderTheOldestLostBeyondTheLimit) {
  TFiasHeldAnswers held(2);
  EXPECT_FALSE(held.Keep(Record("KR|RN1|"), Record("KA|ASOK|G#1|")).has_value());
  EXPECT_FALSE(held.Keep(Record("KR|RN2|"), Record("KA|ASOK|G#2|")).has_value());
  const auto lost = held.Keep(Record("KR|RN3|"), Record("KA|ASRY|G#3|"));
  ASSERT_TRUE(lost.has_value());
  EXPECT_EQ(lost->Text(), "KA|ASOK|G#1|");
  const auto all = held.TakeAll();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].Text(), "KA|ASOK|G#2|");
  EXPECT_EQ(all[1].Text(), "KA|ASRY|G#3|");
  EXPECT_EQ(held.Size(), 0u);
}

TEST(FiasHeldAnswersTest, OnlyTheSameRequestTakesAKeptAnswer) {
  const std::string kept = "KR|KC1|RN1203|KTN|WS3|G#77|DA261217|TI101500|";
  const struct {
    const char* request;
    bool same;
  } cases[] = {
      {"KR|KC1|RN1203|KTN|WS3|G#77|DA261217|TI101800|", true},  // sent again later
      {"KR|TI101800|G#77|WS3|KTN|RN1203|KC1|", true},           // fields in another order
      {"KR|KC2|RN1203|KTN|WS3|G#77|", false},
      {"KR|KC1|RN1204|KTN|WS3|G#77|", false},
      {"KR|KC1|RN1203|KTD|WS3|G#77|", false},
      {"KR|KC1|RN1203|KTN|WS4|G#77|", false},
      {"KR|KC1|RN1203|KTN|WS3|G#78|", false},
      {"KR|KC1|RN1203|KTN|WS3|", false},
      {"KD|KC1|RN1203|KTN|WS3|G#77|", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    TFiasHeldAnswers held;
    held.Keep(Record(kept), Record("KA|ASOK|G#77|"));
    const auto answer = held.TakeSame(Record(c.request));
    EXPECT_EQ(answer.has_value(), c.same);
    EXPECT_EQ(held.Size(), c.same ? 0u : 1u);
  }
}

}  // namespace
