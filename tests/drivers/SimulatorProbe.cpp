// Built as a simulator is, against the hand-tag library's header. Both definitions must fail
// to build: one differs from the header's declaration, the other exports a function the
// header does not declare. Otherwise a simulator could drift from the interface the program
// binds to without anyone noticing.
#include <HandTag.h>

#include "SimState.h"

SIM_EXPORT int32_t HANDTAG_CALL IssueHand(const char* handNo, int32_t flag) {
  return handNo[0] + flag;
}

SIM_EXPORT int32_t HANDTAG_CALL HandReset() {
  return 0;
}
