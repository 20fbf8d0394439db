// The administrator password's stored form: an argon2id hash string of libsodium
// ("$argon2id$v=19$m=...,t=...,p=...$<salt>$<hash>"). A stored value that is not in that form
// is a clear password, as a hand-edited settings file may hold.
#pragma once

#include <string>

// A fresh salt and the argon2id hash of `clear`, in libsodium's text form.
std::string HashPassword(const std::string& clear);

// True when `stored` is an argon2id hash string that libsodium can decode.
bool IsPasswordHash(const std::string& stored);

// True when `entered` is the password that `stored` holds: checked against the hash when
// `stored` is a hash, else compared byte for byte (letter case included). An empty `stored`
// means no password is set, and nothing matches it. `entered` is taken as it is.
bool PasswordMatches(const std::string& stored, const std::string& entered);
