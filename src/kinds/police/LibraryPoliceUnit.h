// The police driver over a maker's police library: the guest it reports comes from one call.
#pragma once

class TLogFile;

#include "kinds/police/BasePoliceUnit.h"
#include "kinds/police/PoliceDLL.h"

class TLibraryPolice : public TBasePolice {
 public:
  // Asks the police system through these library functions (ShowOptions may be absent).
  // Calls these library functions; the library's texts are in CodeSet (empty: the system
  // code page). A buffer the library wrote past is logged to `log` (null: nowhere).
  explicit TLibraryPolice(const TPoliceFunctions& Library, std::string CodeSet = {},
                          const TLogFile* log = nullptr);

  // The library's settings window; nothing when the library has none.
  void ShowOptions() override;
  // The guest the library hands back, kept until the next call; nullptr when it has none, and
  // when it wrote past a buffer (the request is then answered as one without a guest).
  const TGuest* GetGuest() override;

 private:
  TPoliceFunctions Library_;
  std::string CodeSet_;
  const TLogFile* Log_;
  TGuest Guest_;
};
