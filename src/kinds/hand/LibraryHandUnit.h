// The hand-tag driver over a maker's hand-tag library: each operation is one call into it.
#pragma once

class TLogFile;

#include "kinds/hand/BaseHandUnit.h"
#include "kinds/hand/HandDLL.h"

class TLibraryHand : public TBaseHand {
 public:
  // Drives the encoder through these library functions (ShowOptions may be absent).
  // Calls these library functions; the library's texts are in CodeSet (empty: the system
  // code page). A buffer the library wrote past is logged to `log` (null: nowhere).
  explicit TLibraryHand(const THandFunctions& Library, std::string CodeSet = {},
                        const TLogFile* log = nullptr);

  // The library's settings window; nothing when the library has none.
  void ShowOptions() override;
  bool OpenPort() override;
  void Beep() override;
  bool ClosePort() override;
  // The number the library hands back goes to HandNo whatever the result; a library that
  // writes past the buffer fails the operation and leaves HandNo empty.
  bool IssueHand(std::string& HandNo) override;
  bool ReadHand(std::string& HandNo) override;
  bool EraseHand(std::string& HandNo) override;

 private:
  THandFunctions Library_;
  std::string CodeSet_;
  const TLogFile* Log_;
};
