/*
 * Trims typed passwords in the same way for checking, confirming and hashing, so what Trim removes
 * can't make a stored password differ from its later entry.
 */
#include "admin/AdminPassword.h"

#include "settings/PasswordHash.h"
#include "settings/SysOptionUnit.h"
#include "text/StringUtils.h"

bool AdminPasswordMatches(const TSysOption& settings, const std::string& entered) {
  return PasswordMatches(settings.Password, Trim(entered));
}

bool PasswordEntriesAgree(const std::string& entry, const std::string& confirmation) {
  return Trim(entry) == Trim(confirmation);
}

void ChangeStoredPassword(TSysOption& settings, const std::string& entry) {
  settings.Password = HashPassword(Trim(entry));
  settings.Save();
}
