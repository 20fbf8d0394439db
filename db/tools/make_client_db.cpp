// Build step: makes the empty embedded record store from its schema script, only when the
// store file is not there yet; an existing store is never touched.
//   make_client_db <schema.sql> <Client.db>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "store/RecordBackend.h"
#include "store/SqliteSchema.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_client_db <schema.sql> <Client.db>\n";
    return 2;
  }
  const std::filesystem::path schema = argv[1];
  const std::filesystem::path target = argv[2];
  std::error_code ec;
  if (std::filesystem::exists(target, ec)) return 0;

  std::ifstream in(schema, std::ios::binary);
  if (!in) {
    std::cerr << "make_client_db: cannot read " << schema.string() << "\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();

  try {
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
    CreateSqliteDatabase(target.string(), text.str());
  } catch (const std::exception& e) {
    std::cerr << "make_client_db: " << e.what() << "\n";
    return 1;
  }
  std::cout << "Created " << target.string() << "\n";
  return 0;
}
