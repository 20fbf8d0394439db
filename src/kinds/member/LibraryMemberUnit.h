// The member-card driver over a maker's member-card library: each operation is one call into
// it, texts converted to and from the system code page.
#pragma once

class TLogFile;

#include "kinds/member/BaseMemberUnit.h"
#include "kinds/member/MemberDLL.h"

class TLibraryMember : public TBaseMember {
 public:
  // Drives the device through these library functions (ShowOptions may be absent).
  // Calls these library functions; the library's texts are in CodeSet (empty: the system
  // code page). A buffer the library wrote past is logged to `log` (null: nowhere).
  explicit TLibraryMember(const TMemberFunctions& Library, std::string CodeSet = {},
                          const TLogFile* log = nullptr);

  // The library's settings window; nothing when the library has none.
  void ShowOptions() override;
  bool OpenPort() override;
  bool ClosePort() override;
  void Beep() override;
  bool WriteMemberCard(std::string CardNo, std::string Text2, std::string Text3, std::string Text4,
                       int32_t Channel) override;
  // The five texts the library hands back go to the outputs whatever the result; a library
  // that writes past a buffer fails the read and leaves the outputs empty.
  bool ReadMemberCard(bool ReadFlag, std::string& CardNo, std::string& Password,
                      std::string& ExpireDate, std::string& GuestName, std::string& Score,
                      int32_t Channel) override;
  bool PrintMemberCard(std::string CardNo, std::string PrintText) override;

 private:
  TMemberFunctions Library_;
  std::string CodeSet_;
  const TLogFile* Log_;
};
