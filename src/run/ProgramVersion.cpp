/*
 * Returns the version text the build supplies as DOORLOCK_VERSION.
 */
#include "run/ProgramVersion.h"

const char* ProgramVersion() {
  return DOORLOCK_VERSION;
}
