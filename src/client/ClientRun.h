// One call of the test client from its arguments to its exit status.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "client/ClientStatus.h"

// Parses the arguments (UTF-8, without the program's name), sends the request, prints the
// answer on `out` (its fields, or the document with --raw) and messages on `err`, in the
// system code page. `in` is the document for "send -".
EClientStatus RunClient(const std::vector<std::string>& arguments, std::istream& in,
                        std::ostream& out, std::ostream& err);
