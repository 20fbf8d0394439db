/*
 * Checks the conversions between calendar fields, the day-count value TDateTime and text. Most
 * expectations build a value with At and compare its formatted text; parsing is checked by
 * formatting the result again, so a formatting fault can show up in the parsing test too.
 */
#include "text/DateTime.h"

#include <gtest/gtest.h>

#include "text/Errors.h"

namespace {

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return EncodeDateTime({y, mo, d, h, mi, s, ms});
}

TEST(DateTimeTest, DayCountStartsAt18991230) {
  EXPECT_DOUBLE_EQ(At(1899, 12, 30), 0.0);
  EXPECT_DOUBLE_EQ(At(2008, 5, 1), 39569.0);
  EXPECT_DOUBLE_EQ(At(2008, 5, 1, 18), 39569.75);
  // The last millisecond of a leap day: rounding the day fraction up would carry into 1 March.
  const TDateTimeParts p = DecodeDateTime(At(2024, 2, 29, 23, 59, 59, 999));
  EXPECT_EQ(p.Year, 2024);
  EXPECT_EQ(p.Month, 2);
  EXPECT_EQ(p.Day, 29);
  EXPECT_EQ(p.Hour, 23);
  EXPECT_EQ(p.Minute, 59);
  EXPECT_EQ(p.Second, 59);
  EXPECT_EQ(p.MSec, 999);
}

TEST(DateTimeTest, MinuteShiftsCrossDays) {
  // Going back 10 minutes from 14:00 must borrow from the hour; the next case carries through
  // hour, day, month and year at once.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", IncMinute(At(2008, 5, 1, 14), -10)),
            "2008-05-01 13:50:00");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", IncMinute(At(2008, 12, 31, 23, 45), 30)),
            "2009-01-01 00:15:00");
}

TEST(DateTimeTest, FormatsTheProgramsForms) {
  const TDateTime t = At(2008, 7, 15, 14, 30, 59, 7);
  EXPECT_EQ(FormatDateTime("yyyymmdd", t), "20080715");
  // Here "mm" is the month and "nn" the minute. After "hh", as in "hh:mm:ss" below, "mm" means the
  // minute instead.
  EXPECT_EQ(FormatDateTime("yymmddhhnn", t), "0807151430");
  EXPECT_EQ(FormatDateTime("yyyy-MM-dd", t), "2008-07-15");
  EXPECT_EQ(FormatDateTime("hh:mm:ss", t), "14:30:59");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", t), "2008-07-15 14:30:59.007");
  // Every field is padded to its width, a year too.
  EXPECT_EQ(FormatDateTime("YYYY-mm-dd hh:nn:ss.zzz", At(5, 1, 2, 3, 4, 5, 0)),
            "0005-01-02 03:04:05.000");
}

// The year needs four digits, while the other fields may have one or two: "2008-5-1 4:5:6" passes,
// "08-05-01" and "2008-05-001" don't. Whitespace must part date and time, and seconds or the whole
// time may be left out. The century rule holds: 2000 has a 29 February, 1900 and 2100 don't.
TEST(DateTimeTest, ParsesDatesLeniently) {
  struct Case {
    const char* text;
    const char* expected;  // nullptr: not a date
  } cases[] = {
      {"2008-05-01 14:00:00", "2008-05-01 14:00:00"},
      {"2008-5-1 4:5:6", "2008-05-01 04:05:06"},
      {"2008-05-01 14:00", "2008-05-01 14:00:00"},
      {"  2008-05-01   14:00:00 ", "2008-05-01 14:00:00"},
      {"2008-05-01", "2008-05-01 00:00:00"},
      {"2008-05-01\n 14:00:00", "2008-05-01 14:00:00"},
      {"2008-05-01 14:00:00.5", "2008-05-01 14:00:00"},
      {"2000-02-29 10:00:00", "2000-02-29 10:00:00"},
      {"2024-02-29", "2024-02-29 00:00:00"},
      {"1900-02-29", nullptr},
      {"2100-02-29", nullptr},
      {"2023-02-29", nullptr},
      {"2008-02-30 10:00:00", nullptr},
      {"2008-05-01 24:00:00", nullptr},
      {"2008-05-01 14:60", nullptr},
      {"2008/05/01 14:00:00", nullptr},
      {"08-05-01 14:00:00", nullptr},
      {"2008-05-01T14:00:00", nullptr},
      {"2008-05-0114:00", nullptr},
      {"2008-05-1 14:00", "2008-05-01 14:00:00"},
      {"2008-05-001 14:00", nullptr},
      {"2008-05-01 14:00:00 x", nullptr},
      {" 14:00:00", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const auto value = TryStrToDateTime(c.text);
    if (c.expected == nullptr) {
      EXPECT_FALSE(value) << c.text;
      // Both parsers must refuse the same texts, one by an empty result and the other by throwing.
      EXPECT_THROW(StrToDateTime(c.text), EConvertError) << c.text;
    } else {
      ASSERT_TRUE(value) << c.text;
      EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", *value), c.expected) << c.text;
    }
  }
  // The format used in the loop leaves out milliseconds, so the fraction is checked here: ".5" is
  // 500 ms, not 5.
  EXPECT_EQ(DecodeDateTime(*TryStrToDateTime("2008-05-01 14:00:00.5")).MSec, 500);
}

}  // namespace
