// The police library binding loading the simulated police system, driven through the library
// driver.
#include <gtest/gtest.h>

#include <optional>

#include "SimTestSupport.h"
#include "kinds/police/LibraryPoliceUnit.h"
#include "kinds/police/PoliceDLL.h"
#include "text/CodePage.h"

namespace {

class PoliceSimTest : public ::testing::Test {
 protected:
  PoliceSimTest() {
    // The library must lie in Dir before Load runs; Driver comes last since it uses the loaded
    // functions.
    Dir.Install(PoliceDLLFileName);
    Library.emplace(TPoliceDLL::Load(Dir.Dir()));
    Driver.emplace(Library->Functions());
  }

  void WriteIni(const std::string& text) const { Dir.WriteIni("PoliceSim.ini", text); }

  kindstest::TSimDir Dir;
  std::optional<TPoliceDLL> Library;
  std::optional<TLibraryPolice> Driver;
};

// A fixed order with bars between the values makes swapped fields and empty ones visible in a
// single comparison: an empty Nationality gives two bars in a row.
std::string Joined(const TGuest& g) {
  return g.RoomNo + "|" + g.EnterTime + "|" + g.IdCardTypeID + "|" + g.IdCardNo + "|" + g.Name +
         "|" + g.Nationality + "|" + g.GenderID + "|" + g.SalutationID + "|" + g.CountryCode + "|" +
         g.ProvinceCode + "|" + g.Address + "|" + g.Birthday;
}

TEST_F(PoliceSimTest, GuestValuesInOrderOrNoGuest) {
  const TGuest* guest = Driver->GetGuest();
  ASSERT_NE(guest, nullptr);
  EXPECT_EQ(Joined(*guest),
            "0101|2024-05-01 14:00:00|11|110101198001010011|Guest|CHN|1|2|156|110000|"
            "1 Main Street|1980-01-01");

  WriteIni(
      "[Guest]\nRoomNo=A<1>\nEnterTime=t\nIdCardTypeID=99\nIdCardNo=n\nName=a&b\nNationality=\n"
      "GenderID=01\nSalutationID=x\nCountryCode=c\nProvinceCode=p\nAddress=\" 1 Rd; \"\n"
      "Birthday=b\n");
  guest = Driver->GetGuest();
  ASSERT_NE(guest, nullptr);
  // The quotes around Address fall away and guard the blanks and the semicolon inside; angle
  // brackets and the ampersand come back unchanged.
  EXPECT_EQ(Joined(*guest), "A<1>|t|99|n|a&b||01|x|c|p| 1 Rd; |b");

  WriteIni("[Guest]\nPresent=0\n");
  EXPECT_EQ(Driver->GetGuest(), nullptr);
  // The file was just replaced, so 1 stands for this single call: a query that finds nobody is
  // counted too.
  EXPECT_EQ(Dir.Value("PoliceSim.ini", "Counters", "Guests"), "1");

  WriteIni("[Guest]\nPresent=maybe\n");
  // Null again, as for no guest; the unchanged file, without a counter, is what sets an unreadable
  // one apart.
  EXPECT_EQ(Driver->GetGuest(), nullptr);
  EXPECT_EQ(Dir.Ini("PoliceSim.ini"), "[Guest]\nPresent=maybe\n");
}

TEST_F(PoliceSimTest, ValuesCrossInTheDriversCodeSet) {
  Driver.emplace(Library->Functions(), "GBK");
  WriteIni("[Guest]\nName=" + codepage::Convert("张三", "UTF-8", "GBK") + "\n");
  const TGuest* guest = Driver->GetGuest();
  ASSERT_NE(guest, nullptr);
  // The name left the file as GBK and arrives in UTF-8.
  EXPECT_EQ(guest->Name, "张三");
}

}  // namespace
