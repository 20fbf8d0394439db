/*
 * Runs one member-card operation on the installed driver and words its result for the log. Both
 * functions branch on the type the variant holds, and the last branch of each takes the print.
 */
#include "kinds/member/MemberOperations.h"

#include "kinds/member/BaseMemberUnit.h"

TMemberOutcome CarryOut(const TMemberOperation& operation, const TMemberParts& parts) {
  TMemberOutcome outcome;
  // The outcome still holds its defaults here: Failed, with empty texts.
  if (parts.Driver == nullptr) return outcome;
  TBaseMember& driver = *parts.Driver;
  bool ok = false;
  if (const auto* write = std::get_if<TWriteMemberCard>(&operation)) {
    ok = driver.WriteMemberCard(write->CardNo, write->Text2, write->Text3, write->Text4,
                                write->Channel);
  } else if (const auto* read = std::get_if<TReadMemberCard>(&operation)) {
    // The driver fills the outcome's own strings, so what it gave survives a failed read.
    ok = driver.ReadMemberCard(read->ReadFlag, outcome.CardNo, outcome.Password, outcome.ExpireDate,
                               outcome.GuestName, outcome.Score, read->Channel);
  } else {
    // Throws std::bad_variant_access if an alternative added later falls through to here.
    const auto& print = std::get<TPrintMemberCard>(operation);
    ok = driver.PrintMemberCard(print.CardNo, print.PrintText);
  }
  outcome.Result = OutcomeOf(ok, false);
  return outcome;
}

std::string OutcomeLine(const TMemberOperation& operation, const TMemberOutcome& outcome) {
  const bool ok = outcome.Result == TOutcomeResult::Done;
  if (const auto* write = std::get_if<TWriteMemberCard>(&operation))
    return (ok ? "写卡成功,卡号为:" : "写卡失败,卡号为:") + write->CardNo;
  if (std::holds_alternative<TReadMemberCard>(operation))
    return ok ? "读卡成功，卡号为：" + outcome.CardNo : std::string("读卡失败");
  return ok ? "打印卡成功" : "打印卡失败";
}
