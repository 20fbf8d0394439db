// Build step: makes the empty embedded record store from its schema script, only when the
// store file is not there yet; an existing store is never replaced, only brought up to date
// as the program does when it connects (its rows kept).
//   make_client_db <schema.sql> <Client.db>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "kinds/door/store/RecordBackend.h"
#include "kinds/door/store/SqliteRecordStore.h"
#include "kinds/door/store/SqliteSchema.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_client_db <schema.sql> <Client.db>\n";
    return 2;
  }
  const std::filesystem::path schema = argv[1];
  const std::filesystem::path target = argv[2];
  std::error_code ec;
  if (std::filesystem::exists(target, ec)) {
    // A store of an earlier build gets what the schema added since, so the program's first
    // connection to it has nothing to change.
    try {
      TSqliteRecordStore store(target.string());
      store.Connect();
      for (const std::string& line : store.TakeNotes())
        std::cout << target.string() << ": " << line << "\n";
    } catch (const std::exception& e) {
      // Left as it is: the program tells the same when it connects.
      std::cerr << "make_client_db: warning: " << e.what() << "\n";
    }
    return 0;
  }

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
