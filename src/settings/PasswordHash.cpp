#include "settings/PasswordHash.h"

#include <sodium.h>

#include <stdexcept>
#include <string_view>

static_assert(crypto_pwhash_ALG_DEFAULT == crypto_pwhash_ALG_ARGON2ID13,
              "the stored form is argon2id");

namespace {

constexpr std::string_view kArgon2idPrefix = "$argon2id$";

// libsodium is set up once per process; later calls see the first result.
void EnsureSodium() {
  static const int rc = sodium_init();
  if (rc < 0) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

std::string HashPassword(const std::string& clear) {
  EnsureSodium();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, clear.data(), clear.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("Unable to hash the password (out of memory)");
  return std::string(out);
}

bool IsPasswordHash(const std::string& stored) {
  // The prefix alone already rules out any password a person would type; libsodium's own
  // decoder then checks the rest (version, parameters, salt and hash in base64).
  if (stored.size() >= crypto_pwhash_STRBYTES || !stored.starts_with(kArgon2idPrefix) ||
      stored.find('\0') != std::string::npos)
    return false;
  EnsureSodium();
  return crypto_pwhash_argon2id_str_needs_rehash(stored.c_str(),
                                                 crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE,
                                                 crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE) != -1;
}

bool PasswordMatches(const std::string& stored, const std::string& entered) {
  if (stored.empty()) return false;
  if (IsPasswordHash(stored)) {
    EnsureSodium();
    return crypto_pwhash_str_verify(stored.c_str(), entered.data(), entered.size()) == 0;
  }
  return stored == entered;
}
