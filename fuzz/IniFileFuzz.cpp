// The INI reader and writer over any file content: reading never fails, and a write changes
// the one entry it names, reads back as written, and leaves every other entry as it read.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "settings/IniFileUnit.h"
#include "text/CodePage.h"

namespace {

// A section and key that the reads look at.
struct TName {
  const char* Section;
  const char* Key;
};

// The entry the program writes back first, then others it reads, and names of other shapes.
const TName kNames[] = {
    {"SysOption", "Password"},
    {"SysOption", "DoorlockPortNo"},
    {"DoorlockOption", "PortName"},
    {"DoorlockOption", "Loss"},
    {"Database", "Connection"},
    {"酒店", "名称"},
    {"", ""},
};

// What the reads give for one name; the number readings follow from the text.
struct TReading {
  bool Exists;
  std::string Text;
  bool operator==(const TReading&) const = default;
};

std::vector<TReading> ReadAll(const TIniFile& ini) {
  std::vector<TReading> readings;
  for (const TName& name : kNames)
    readings.push_back(
        {ini.ValueExists(name.Section, name.Key), ini.ReadString(name.Section, name.Key, "-")});
  return readings;
}

// The file every run works on, in a directory of this process's own (in memory where the
// system has it, so a run costs no disk).
const std::string& FilePath() {
  static const std::string path = [] {
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/doorlock-fuzz-ini.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    static const std::string dir = pattern;
    std::atexit([] { std::filesystem::remove_all(dir); });
    return dir + "/Option.ini";
  }();
  return path;
}

std::string FileBytes() {
  std::ifstream in(FilePath(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const bool gbk = input.ConsumeBool();
  const bool chineseValue = input.ConsumeBool();
  const std::string content = input.ConsumeRemainingBytesAsString();
  codepage::SetSystemCodeSet(gbk ? "GBK" : "UTF-8");
  {
    std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }

  TIniFile ini(FilePath());
  const std::vector<TReading> before = ReadAll(ini);
  for (const TName& name : kNames) {
    const int number = ini.ReadInteger(name.Section, name.Key, 7);
    FUZZ_REQUIRE(ini.ReadBool(name.Section, name.Key, true) == (number != 0));
  }

  // The password entry is the one the program writes back.
  const std::string value = chineseValue ? "新密码" : "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA";
  ini.WriteString("SysOption", "Password", value);
  const std::vector<TReading> after = ReadAll(ini);
  FUZZ_REQUIRE(after[0].Exists);
  FUZZ_REQUIRE(after[0].Text == value);
  for (size_t i = 1; i < std::size(kNames); ++i) FUZZ_REQUIRE(after[i] == before[i]);

  // Writing the same value again changes nothing.
  const std::string written = FileBytes();
  ini.WriteString("SysOption", "Password", value);
  FUZZ_REQUIRE(FileBytes() == written);
  return 0;
}
