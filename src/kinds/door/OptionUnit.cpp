#include "kinds/door/OptionUnit.h"

#include "settings/IniFileUnit.h"

namespace {
const std::string kSection = "DoorlockOption";
}

TOption::TOption(std::string FileName) : FileName(std::move(FileName)) {}

void TOption::Load() {
  const TIniFile ini(FileName);
  PortName = ini.ReadString(kSection, "PortName", "COM1");
  Loss = ini.ReadBool(kSection, "Loss", true);
}

void TOption::Save() {
  TIniFile ini(FileName);
  ini.WriteString(kSection, "PortName", PortName);
  ini.WriteBool(kSection, "Loss", Loss);
}
