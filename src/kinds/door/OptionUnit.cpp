/*
 * Moves the encoder's two settings between memory and one section of the settings file, so that
 * several encoders can share a file under different sections.
 */
#include "kinds/door/OptionUnit.h"

#include <utility>

#include "settings/IniFileUnit.h"

TOption::TOption(std::string FileName, std::string Section)
    : FileName(std::move(FileName)), Section(std::move(Section)) {}

void TOption::Load() {
  const TIniFile ini(FileName);
  PortName = ini.ReadString(Section, "PortName", "COM1");
  Loss = ini.ReadBool(Section, "Loss", true);
}

void TOption::Save() {
  TIniFile ini(FileName);
  ini.WriteString(Section, "PortName", PortName);
  ini.WriteBool(Section, "Loss", Loss);
}
