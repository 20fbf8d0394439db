// The further encoders as Option.ini places them: by their numbers, each section's own
// options, a folder relative to the installation (the section's name when not given) or
// absolute; other sections are no encoders.
#include "kinds/door/EncoderPlaces.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"

namespace {

TEST(EncoderPlaces, TakesTheEncoderSectionsInTheOrderOfTheirNumbers) {
  testsupport::TempDir installation;
  testsupport::TempDir elsewhere;
  for (const char* folder : {"Encoder2", "b3"})
    std::filesystem::create_directory(installation.path() / folder);
  const std::string settings = (installation.path() / "Option.ini").string();
  testsupport::WriteFile(settings,
                         "[SysOption]\nDoorlockPortNo=8886\n"
                         "[encoder10]\nPortNo=8890\nFolder=" +
                             elsewhere.path().string() +
                             "\n[EncoderSim]\nPortNo=1\n"
                             "[ENCODER3]\nPortNo=0x22AF\nFolder=\"b3\"\n"
                             "[Encoder2]\nPortNo=8887\n");

  const auto places = FurtherEncoders(settings, installation.dir(), 8886);
  ASSERT_EQ(places.size(), 3u);
  const struct {
    int number;
    const char* name;
    const char* section;
    int port;
    std::string directory;
  } expected[] = {
      {2, "Encoder2", "Encoder2", 8887, installation.dir() + "Encoder2/"},
      {3, "Encoder3", "ENCODER3", 8879, installation.dir() + "b3/"},
      {10, "Encoder10", "encoder10", 8890, elsewhere.dir()},
  };
  for (std::size_t i = 0; i < places.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(places[i].Number, expected[i].number);
    EXPECT_EQ(places[i].Name, expected[i].name);
    EXPECT_EQ(places[i].OptionsSection, expected[i].section);
    EXPECT_EQ(places[i].Port, expected[i].port);
    EXPECT_EQ(places[i].Directory, expected[i].directory);
  }

  // Without a settings file, or without encoder sections: none.
  EXPECT_TRUE(FurtherEncoders(installation.dir() + "none.ini", installation.dir(), 8886).empty());
}

}  // namespace
