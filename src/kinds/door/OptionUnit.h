// The encoder driver's own settings, keys PortName and Loss of [DoorlockOption].
#pragma once

#include <string>

class TOption {
 public:
  // Keeps the settings file path; reads nothing.
  explicit TOption(std::string FileName);

  // Reads PortName and Loss, with their defaults where absent or unreadable.
  void Load();
  // Writes both keys. Raises EWriteError.
  void Save();

  std::string FileName;
  std::string PortName = "COM1";
  bool Loss = true;
};
