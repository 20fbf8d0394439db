/*
 * Loads the encoder library from the given folder and then resolves its functions one by one; the
 * first one missing raises, so no partly filled table is returned.
 */
#include "kinds/door/NewICDLL.h"

#include "settings/AppPaths.h"

TNewICDLL TNewICDLL::Load(const std::string& directory) {
  TNewICDLL library;
  const TSharedLibrary& lib = library.Library_;
  library.Library_.Load(JoinPath(directory, NewICDLLFileName), "编码器库");
  TNewICFunctions& f = library.Functions_;
  lib.Require("OpenPort", f.OpenPort);
  lib.Require("ClosePort", f.ClosePort);
  lib.Require("BeepNow", f.BeepNow);
  lib.Require("IssueData", f.IssueData);
  lib.Require("ReadData", f.ReadData);
  lib.Require("CancelCard", f.CancelCard);
  return library;
}
