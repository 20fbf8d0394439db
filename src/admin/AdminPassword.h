// The administrator password's rules: an entry is trimmed before any use, checked against the
// stored form in the system settings, and a new password is stored as a fresh hash.
#pragma once

#include <string>

class TSysOption;

// True when the trimmed entry is the administrator password of the settings.
bool AdminPasswordMatches(const TSysOption& settings, const std::string& entered);

// True when the two entries are the same password once trimmed (letter case included).
bool PasswordEntriesAgree(const std::string& entry, const std::string& confirmation);

// Makes the trimmed entry the settings' administrator password (a fresh salt and its hash) and
// saves them. Raises EWriteError when the settings file can't be written; the new password is
// in effect in memory all the same.
void ChangeStoredPassword(TSysOption& settings, const std::string& entry);
