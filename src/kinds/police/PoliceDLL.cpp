/*
 * Loads the police library from the given directory and binds its functions, the settings window
 * optional and the guest call required.
 */
#include "kinds/police/PoliceDLL.h"

#include "settings/AppPaths.h"

TPoliceDLL TPoliceDLL::Load(const std::string& directory) {
  TPoliceDLL library;
  const TSharedLibrary& lib = library.Library_;
  library.Library_.Load(JoinPath(directory, PoliceDLLFileName), "公安驱动库");
  TPoliceFunctions& f = library.Functions_;
  lib.Optional("PoliceShowOptions", f.ShowOptions);
  lib.Require("GetGuest", f.GetGuest);
  return library;
}
