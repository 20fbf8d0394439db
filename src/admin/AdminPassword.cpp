#include "admin/AdminPassword.h"

#include <stdexcept>

#include "settings/PasswordHash.h"
#include "settings/SysOptionUnit.h"
#include "text/StringUtils.h"

bool AdminPasswordMatches(const std::string& entered) {
  return PasswordMatches(CurrentSysOption().Password, Trim(entered));
}

bool PasswordEntriesAgree(const std::string& entry, const std::string& confirmation) {
  return Trim(entry) == Trim(confirmation);
}

void ChangeStoredPassword(const std::string& entry) {
  if (SysOption == nullptr) throw std::logic_error("No system settings are installed");
  SysOption->Password = HashPassword(Trim(entry));
  SysOption->Save();
}
