/*
 * Returns the DOORLOCK_VERSION text, a macro fixed when the program is built.
 */
#include "host/ProgramVersion.h"

const char* ProgramVersion() {
  return DOORLOCK_VERSION;
}
