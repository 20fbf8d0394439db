// The administrator password's rules: an entry is trimmed before any use, checked against the
// stored form in the system settings, and a new password is stored as a fresh hash.
#pragma once

#include <string>

// True when the trimmed entry is the administrator password of the installed settings.
bool AdminPasswordMatches(const std::string& entered);

// True when the two entries are the same password once trimmed (letter case included).
bool PasswordEntriesAgree(const std::string& entry, const std::string& confirmation);

// Makes the trimmed entry the administrator password (a fresh salt and its hash) and saves the
// settings. Raises EWriteError when the settings file can't be written; the new password is
// in effect in memory all the same.
void ChangeStoredPassword(const std::string& entry);
