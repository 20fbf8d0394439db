/* The driver libraries' headers are plain C: all four in one C unit build without a warning
 * (their SimulatedDevice declarations agreeing), every function a header lists is one it
 * declares, and a C program holds each function in a pointer of its declared type. */
#include <HandTag.h>
#include <MemberCard.h>
#include <NewICdll.h>
#include <PoliceGuest.h>

#define TAKE_ADDRESS(member, name, required) (void)&name;

void DriverHeadersAsC(void);

void DriverHeadersAsC(void) {
  int32_t(NEWIC_CALL * issue)(const char*, char*, int32_t) = IssueData;
  int32_t(HANDTAG_CALL * issueHand)(char*) = IssueHand;
  int32_t(MEMBERCARD_CALL * print)(const char*, const char*) = PrintMemberCard;
  int32_t(POLICEGUEST_CALL * options)(void) = PoliceShowOptions;
  const char*(NEWIC_CALL * simulated)(void) = SimulatedDevice;
  (void)issue;
  (void)issueHand;
  (void)print;
  (void)options;
  (void)simulated;
  NEWIC_FUNCTIONS(TAKE_ADDRESS)
  HANDTAG_FUNCTIONS(TAKE_ADDRESS)
  MEMBERCARD_FUNCTIONS(TAKE_ADDRESS)
  POLICEGUEST_FUNCTIONS(TAKE_ADDRESS)
}
