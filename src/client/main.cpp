// The test client's entry: one request to the interface server per call.
#include <iostream>
#include <string>
#include <vector>

#include "client/ClientRun.h"
#include "text/CodePage.h"

int main(int argc, char* argv[]) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(codepage::FromSystem(argv[i]));
  return RunClient(arguments, std::cin, std::cout, std::cerr);
}
