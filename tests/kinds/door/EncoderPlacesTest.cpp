// The further encoders as Option.ini places them: by their numbers, each section's own
// options, a folder relative to the installation (the section's name when not given) or
// absolute; other sections are no encoders.
#include "kinds/door/EncoderPlaces.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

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

// An installation with the folders an encoder may and may not use: desk and desk3 of their
// own, a link to desk, and the folders the program ships.
class EncoderPlacesSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"desk", "desk3", "simulators", "simulators/x86", "share", "include"})
      std::filesystem::create_directories(installation.path() / folder);
    std::filesystem::create_directory_symlink(installation.path() / "desk",
                                              installation.path() / "link");
  }

  // The further encoders of an Option.ini of `sections`, beside the first on port 8886.
  std::vector<TDevicePlace> Places(const std::string& sections) const {
    const std::string settings = installation.dir() + "Option.ini";
    testsupport::WriteFile(settings, "[SysOption]\nDoorlockPortNo=8886\n" + sections);
    return FurtherEncoders(settings, installation.dir(), 8886);
  }
  // The error of such an Option.ini; empty when it is taken.
  std::string Error(const std::string& sections) const {
    try {
      Places(sections);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return {};
  }

  testsupport::TempDir installation;
};

// Settings that could only be meant otherwise end the start, naming the section: a section
// named for an encoder that is none, a number twice, a folder of another encoder's under
// another name, a folder of the program's own.
TEST_F(EncoderPlacesSettings, SettingsMeantOtherwiseAreRefusedNamingTheSection) {
  const std::string desk = "PortNo=8887\nFolder=desk\n";
  const std::string desk3 = "PortNo=8888\nFolder=desk3\n";
  const struct {
    std::string sections;
    std::string error;
  } cases[] = {
      {"[Encoder 2]\n" + desk,
       "Option.ini [Encoder 2]: no encoder's section; further encoders are [Encoder2]"},
      {"[Encoder2b]\n" + desk, "Option.ini [Encoder2b]: no encoder's section"},
      {"[Encoder_3]\n" + desk, "Option.ini [Encoder_3]: no encoder's section"},
      {"[Encoder10000]\n" + desk,
       "Option.ini [Encoder10000]: past the last encoder, [Encoder9999]"},
      {"[Encoder0010000]\n" + desk, "Option.ini [Encoder0010000]: past the last encoder"},
      // One number in two sections: the later one is named, and the earlier.
      {"[Encoder2]\n" + desk + "[Encoder02]\n" + desk3,
       "Option.ini [Encoder02]: encoder 2 again, after [Encoder2]"},
      {"[Encoder002]\n" + desk + "[encoder2]\n" + desk3,
       "Option.ini [encoder2]: encoder 2 again, after [Encoder002]"},
      // One section written twice, in any letter case: the second would go unread.
      {"[Encoder2]\n" + desk + "[Encoder2]\n" + desk3,
       "Option.ini [Encoder2]: written twice; the second one's keys would go unread"},
      {"[Encoder3]\n" + desk + "[ENCODER3]\n" + desk3, "Option.ini [Encoder3]: written twice"},
      // One folder under two names.
      {"[Encoder2]\n" + desk + "[Encoder3]\nPortNo=8888\nFolder=desk/\n",
       "Option.ini [Encoder3] Folder: the folder of [Encoder2] too"},
      {"[Encoder2]\n" + desk + "[Encoder3]\nPortNo=8888\nFolder=./desk3/../desk//\n",
       "Option.ini [Encoder3] Folder: the folder of [Encoder2] too"},
      {"[Encoder2]\n" + desk + "[Encoder3]\nPortNo=8888\nFolder=link\n",
       "Option.ini [Encoder3] Folder: the folder of [Encoder2] too"},
      {"[Encoder3]\nPortNo=8888\nFolder=" + installation.dir() + "desk\n[Encoder2]\n" + desk,
       "Option.ini [Encoder3] Folder: the folder of [Encoder2] too"},
      // The program's own folders.
      {"[Encoder2]\nPortNo=8887\nFolder=.\n",
       "Option.ini [Encoder2] Folder=.: the installation folder"},
      {"[Encoder2]\nPortNo=8887\nFolder=link/..\n",
       "Option.ini [Encoder2] Folder=link/..: the installation folder"},
      {"[Encoder2]\nPortNo=8887\nFolder=" + installation.dir() + "\n",
       "Option.ini [Encoder2] Folder=" + installation.dir() + ": the installation folder"},
      {"[Encoder2]\nPortNo=8887\nFolder=simulators\n",
       "Option.ini [Encoder2] Folder=simulators: inside simulators/, which the program ships"},
      {"[Encoder2]\nPortNo=8887\nFolder=simulators/x86/\n",
       "Option.ini [Encoder2] Folder=simulators/x86/: inside simulators/"},
      {"[Encoder2]\nPortNo=8887\nFolder=share\n",
       "Option.ini [Encoder2] Folder=share: inside share/"},
      {"[Encoder2]\nPortNo=8887\nFolder=include\n",
       "Option.ini [Encoder2] Folder=include: inside include/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sections);
    EXPECT_EQ(Error(c.sections).substr(0, c.error.size()), c.error);
  }
}

// A port is 1 to 65535; anything else, 65536 too (which a 16-bit port would take as 0), is
// refused with the value as written.
TEST_F(EncoderPlacesSettings, PortNoIsAPortNumber) {
  const struct {
    const char* value;
    std::optional<int> port;
  } cases[] = {
      {"0", std::nullopt},       {"1", 1},
      {"65535", 65535},          {"65536", std::nullopt},
      {"0x10000", std::nullopt}, {"-1", std::nullopt},
      {"8887x", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string sections = "[Encoder2]\nFolder=desk\nPortNo=" + std::string(c.value) + "\n";
    if (c.port) {
      const auto places = Places(sections);
      ASSERT_EQ(places.size(), 1u);
      EXPECT_EQ(places[0].Port, *c.port);
    } else {
      EXPECT_EQ(Error(sections), "Option.ini [Encoder2] PortNo=" + std::string(c.value) +
                                     ": not a port number (1 to 65535)");
    }
  }
}

// What may look like a mistake is taken: the last number, leading zeros, a folder beside a
// shipped one whose name begins like it, sections of other kinds that begin with "Encoder".
TEST_F(EncoderPlacesSettings, TakesTheLastNumberLeadingZerosAndOtherSections) {
  std::filesystem::create_directory(installation.path() / "simulators2");
  const auto places = Places(
      "[Encoder]\nPortNo=1\n[EncoderSim]\nPortNo=1\n"
      "[Encoder9999]\nPortNo=8889\nFolder=simulators2\n[Encoder0002]\nPortNo=8887\nFolder=desk\n");
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0].Number, 2);
  EXPECT_EQ(places[0].Name, "Encoder2");
  EXPECT_EQ(places[0].OptionsSection, "Encoder0002");
  EXPECT_EQ(places[1].Number, 9999);
  EXPECT_EQ(places[1].Directory, installation.dir() + "simulators2/");
}

}  // namespace
