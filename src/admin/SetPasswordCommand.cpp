/*
 * Asks for the password twice, checks that the entries agree and stores the result; each failure
 * ends in a message on err and status 1. Entries are converted from the system code page before
 * they are compared or hashed.
 */
#include "admin/SetPasswordCommand.h"

#include <exception>
#include <optional>
#include <string>

#include "admin/AdminPassword.h"
#include "admin/ConsoleSecret.h"
#include "text/CodePage.h"

int SetPasswordCommand(TSysOption& settings, std::istream& in, std::ostream& out, std::ostream& err,
                       bool terminal) {
  // The prompts are the change dialog's labels.
  const auto ask = [&](const char* label) -> std::optional<std::string> {
    // Prompts go to err, which leaves the success message alone on out.
    const auto line = AskSecret(in, err, codepage::ToSystem(label), terminal);
    if (!line) return std::nullopt;
    return codepage::FromSystem(*line);
  };
  const std::optional<std::string> entry = ask("新密码：");
  // When the input ends at the first question, the second isn't asked.
  const std::optional<std::string> confirmation = entry ? ask("新密码确认：") : std::nullopt;
  if (!confirmation) {
    err << "No new password given: the password and its confirmation are needed, one line each"
        << std::endl;
    return 1;
  }
  if (!PasswordEntriesAgree(*entry, *confirmation)) {
    err << codepage::ToSystem("您两次输入的密码不一致，请重新输入！") << std::endl;
    return 1;
  }
  try {
    ChangeStoredPassword(settings, *entry);
  } catch (const std::exception& e) {
    err << codepage::ToSystem(e.what()) << std::endl;
    return 1;
  }
  out << codepage::ToSystem("管理员密码更改成功！") << std::endl;
  return 0;
}
