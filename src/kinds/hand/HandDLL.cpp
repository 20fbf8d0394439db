/*
 * Loads the hand-tag library from a directory and looks its functions up by exported name. The
 * function table and the library it points into are returned as one object.
 */
#include "kinds/hand/HandDLL.h"

#include "settings/AppPaths.h"

THandDLL THandDLL::Load(const std::string& directory) {
  THandDLL library;
  const TSharedLibrary& lib = library.Library_;
  library.Library_.Load(JoinPath(directory, HandDLLFileName), "手牌驱动库");
  THandFunctions& f = library.Functions_;
  lib.Optional("HandShowOptions", f.ShowOptions);
  lib.Require("HandOpenPort", f.OpenPort);
  lib.Require("HandBeep", f.Beep);
  lib.Require("HandClosePort", f.ClosePort);
  lib.Require("IssueHand", f.IssueHand);
  lib.Require("ReadHand", f.ReadHand);
  lib.Require("EraseHand", f.EraseHand);
  return library;
}
