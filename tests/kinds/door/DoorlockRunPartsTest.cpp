// How the door lock's record store stands in the service's status.
#include "kinds/door/DoorlockRunParts.h"

#include <gtest/gtest.h>

namespace {

TEST(DoorlockRunParts, StoreStateNamesFailingAndPendingWrites) {
  const struct {
    bool failing;
    size_t pending;
    const char* text;
  } cases[] = {
      {false, 0, "store working"},
      {true, 0, "store failing"},
      {true, 1, "store failing, 1 pending write"},
      {false, 2, "store working, 2 pending writes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StoreStateText({c.failing, c.pending}), c.text);
  }
}

}  // namespace
