// A guest card and its room's turn: while another encoder writes a card for the room, a card
// for it waits, new or copy, and is written once the room is free.
#include "kinds/door/GuestCardIssue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "RecordStoreTestSupport.h"
#include "TestDeadline.h"
#include "kinds/door/BaseDoorlockUnit.h"
#include "kinds/door/store/DoorlockRecordManagerUnit.h"
#include "settings/SysOptionUnit.h"

namespace {

using namespace std::chrono_literals;
using storetest::At;
using storetest::Text;
using testing::ElementsAre;

const char* const kRoom = "010203";
const TDateTime kNow = At(2024, 6, 15, 9, 30, 0);

// A driver that writes every card and keeps the start each one carries.
struct TRecordingDoorlock : TBaseDoorlock {
  bool IssueCard(const TEncoderCard& Card, uint64_t& CardNo) override {
    Starts.push_back(Text(Card.StartTime));
    ++Calls;
    CardNo = 1;
    return true;
  }
  std::atomic<int> Calls = 0;
  // Read once the card's issue has ended.
  std::vector<std::string> Starts;
};

// Cards for room 01-02-03 with the record store in use, written by the present moment kNow.
class GuestCardIssueTest : public testing::Test {
 protected:
  GuestCardIssueTest() {
    Settings.UseNativeDoorlockDb = true;
    Parts.Driver = &Driver;
    Parts.Store = &Store;
    Parts.Settings = &Settings;
    Parts.Clock = [] { return kNow; };
    Parts.Log = Log.File();
  }
  void SetUp() override { ASSERT_TRUE(Store.Connect()); }

  static TGuestCard Card(bool copy) {
    TGuestCard card;
    card.Stay = {"R001", "01", "02", "03", ""};
    card.CheckInTime = At(2024, 6, 15, 14, 0, 0);
    card.CheckOutTime = At(2024, 6, 17, 12, 0, 0);
    card.IsCopy = copy;
    return card;
  }

  // Issues the card on a thread of its own while the test holds the room's turn, as another
  // encoder writing a card for the room does; once the card waits, `meanwhile` runs (the other
  // encoder's work) and the turn is given back. Whether the card was written.
  bool IssueWhileAnotherEncoderHasTheRoom(const TGuestCard& card,
                                          const std::function<void()>& meanwhile = {}) {
    const testsupport::TTestDeadline deadline(30s, "a card waiting for its room's turn");
    TRoomTurns::TTurn other = Store.RoomTurns().TryTake(kRoom);
    EXPECT_TRUE(other.Held());
    auto issue = std::async(std::launch::async, [&] {
      uint64_t cardNo = 0;
      return IssueGuestCard(card, Parts, cardNo);
    });
    // The card says in the log that it waits; one that does not wait ends instead.
    while (issue.wait_for(5ms) == std::future_status::timeout && !Waits()) {
    }
    EXPECT_FALSE(issue.wait_for(0s) == std::future_status::ready)
        << "the card did not wait for its room";
    EXPECT_EQ(Driver.Calls, 0) << "a card written while another encoder had its room";
    if (meanwhile) meanwhile();
    other.Release();
    return issue.get();
  }

  bool Waits() const {
    const std::vector<std::string> lines = Log.Lines();
    return std::find(lines.begin(), lines.end(),
                     std::string("房间") + kRoom + "正在其他编码器发卡，等待其完成") != lines.end();
  }

  testsupport::LogCapture Log;
  std::unique_ptr<storetest::TStoreEngine> Engine = storetest::MakeEngine("SQLite");
  TDoorlockRecordManager Store{Engine->Backend(), "", {}, Log.File()};
  TSysOption Settings{""};
  TRecordingDoorlock Driver;
  TDoorlockParts Parts;
};

// QueueTimeout=0 sets no limit: a copy waits as long as the new card for its room at another
// encoder takes, and carries the start that card stored.
TEST_F(GuestCardIssueTest, WithNoQueueTimeoutACopyWaitsAsLongAsTheRoomsNewCardTakes) {
  Settings.QueueTimeout = 0;
  ASSERT_TRUE(Store.InsertRoom(kRoom, At(2024, 6, 1, 8, 0, 0)));  // the last guest's start
  const TDateTime newStart = At(2024, 6, 15, 9, 20, 0);
  EXPECT_TRUE(IssueWhileAnotherEncoderHasTheRoom(
      Card(true), [&] { Store.UpdateLastCheckInTime(kRoom, newStart); }));
  EXPECT_THAT(Driver.Starts, ElementsAre(Text(newStart)));
}

// A new card waits for its room's turn as a copy does: a copy under way at another encoder
// would otherwise read the start this card is about to replace, and the two new cards' starts
// could be stored in the wrong order.
TEST_F(GuestCardIssueTest, ANewCardWaitsForItsRoomsTurnToo) {
  Settings.QueueTimeout = 3600;
  EXPECT_TRUE(IssueWhileAnotherEncoderHasTheRoom(Card(false)));
  EXPECT_THAT(Driver.Starts, ElementsAre(Text(kNow)));
  EXPECT_EQ(Text(Store.GetLastCheckInTime(kRoom)), Text(kNow));
}

}  // namespace
