/*
 * Loads the member-card library from a directory and looks its functions up by exported name. The
 * returned object holds both the function table and the library, which must stay loaded while the
 * functions are called.
 */
#include "kinds/member/MemberDLL.h"

#include "settings/AppPaths.h"

TMemberDLL TMemberDLL::Load(const std::string& directory) {
  TMemberDLL library;
  const TSharedLibrary& lib = library.Library_;
  library.Library_.Load(JoinPath(directory, MemberDLLFileName), "会员卡驱动库");
  TMemberFunctions& f = library.Functions_;
  lib.Optional("MemberShowOptions", f.ShowOptions);
  lib.Require("MemberOpenPort", f.OpenPort);
  lib.Require("MemberClosePort", f.ClosePort);
  lib.Require("MemberBeep", f.Beep);
  lib.Require("WriteMemberCard", f.WriteMemberCard);
  lib.Require("ReadMemberCard", f.ReadMemberCard);
  lib.Require("PrintMemberCard", f.PrintMemberCard);
  return library;
}
