// The encoder driver's own settings, keys PortName and Loss of [DoorlockOption] (the first
// encoder's) or of a further encoder's section ([Encoder2]).
#pragma once

#include <string>

class TOption {
 public:
  // Keeps the settings file path and the section; reads nothing.
  explicit TOption(std::string FileName, std::string Section = "DoorlockOption");

  // Reads PortName and Loss, with their defaults where absent or unreadable.
  void Load();
  // Writes both keys. Raises EWriteError.
  void Save();

  std::string FileName;
  std::string Section;
  std::string PortName = "COM1";
  bool Loss = true;
};
