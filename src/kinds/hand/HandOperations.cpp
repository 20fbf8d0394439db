/*
 * Runs a hand-tag operation given as a value and words its result for the log. The variant's type
 * alone selects the driver call and the text.
 */
#include "kinds/hand/HandOperations.h"

#include "kinds/hand/BaseHandUnit.h"

THandOutcome CarryOut(const THandOperation& operation, const THandParts& parts) {
  THandOutcome outcome;
  // The fresh outcome already says Failed and holds no number.
  if (parts.Driver == nullptr) return outcome;
  TBaseHand& driver = *parts.Driver;
  bool ok = false;
  // The last branch takes whatever is neither issue nor read, so a new alternative in the variant
  // would cancel a tag until it gets its own branch.
  if (std::holds_alternative<TIssueHand>(operation))
    ok = driver.IssueHand(outcome.HandNo);
  else if (std::holds_alternative<TReadHand>(operation))
    ok = driver.ReadHand(outcome.HandNo);
  else
    ok = driver.EraseHand(outcome.HandNo);
  outcome.Result = OutcomeOf(ok, false);
  return outcome;
}

std::string OutcomeLine(const THandOperation& operation, const THandOutcome& outcome) {
  const bool ok = outcome.Result == TOutcomeResult::Done;
  if (std::holds_alternative<TIssueHand>(operation)) return ok ? "写手牌卡成功" : "发手牌失败";
  if (std::holds_alternative<TReadHand>(operation))
    return ok ? "读手牌成功，卡号为：" + outcome.HandNo : std::string("读手牌失败");
  return ok ? "注销手牌成功" : "注销手牌失败";
}
