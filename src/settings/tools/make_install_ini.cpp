// Writes the installation defaults file Install.ini with the default administrator password
// in hashed form. Usage: make_install_ini <path> <password>. An existing file is left as it is,
// so a rebuild never replaces an installation's own defaults.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

#include "settings/PasswordHash.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_install_ini <path> <password>\n";
    return 2;
  }
  const std::filesystem::path path = argv[1];
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return 0;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);

  std::string content;
  content += "; Installation defaults of the door-lock interface server, written by the build.\r\n";
  content += "; Password is the default administrator password (argon2id hash).\r\n";
  content += "[SysOption]\r\n";
  content += "Password=" + HashPassword(argv[2]) + "\r\n";

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  if (!out) {
    std::cerr << "make_install_ini: Unable to write to " << path.string() << "\n";
    std::filesystem::remove(path, ec);
    return 1;
  }
  return 0;
}
