// The test client's command line: one request of any kind per call, built from options, or
// a document sent as it stands.
#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A command line the client can't use; the text says what is wrong.
class EClientUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What one call of the client does.
struct TClientCall {
  // "--help": print the usage text and send nothing.
  bool Help = false;
  std::string Host = "127.0.0.1";
  // The given port, or the default port of the request's kind.
  int Port = 0;
  // For the connection and the answer together.
  std::chrono::milliseconds Timeout{30000};
  // Print the answer document as it came instead of its fields.
  bool Raw = false;
  // The request document (UTF-8), when the command builds one.
  std::string Document;
  // "send": the file whose bytes are the request ("-" for standard input).
  std::optional<std::string> SendFile;
};

// Reads the arguments (without the program's name, texts in UTF-8). Raises EClientUsageError.
TClientCall ParseClientArguments(const std::vector<std::string>& arguments);

// The usage text, for --help and after a usage error.
std::string ClientUsage();
