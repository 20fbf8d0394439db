/*
 * Expands the front-end list twice: first into declarations of the row functions, then into the
 * calls that fill one table on first use.
 */
#include "serving/FrontEnd.h"
#include "serving/FrontEndTable.h"

#define DOORLOCK_FRONT_END_ROW(Name) const TFrontEndRow& Name##FrontEndRow();
DOORLOCK_FRONT_ENDS(DOORLOCK_FRONT_END_ROW)
#undef DOORLOCK_FRONT_END_ROW

const std::vector<TFrontEndRow>& FrontEndRows() {
#define DOORLOCK_FRONT_END_ROW(Name) Name##FrontEndRow(),
  static const std::vector<TFrontEndRow> rows = {DOORLOCK_FRONT_ENDS(DOORLOCK_FRONT_END_ROW)};
#undef DOORLOCK_FRONT_END_ROW
  return rows;
}
