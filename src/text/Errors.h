// The error classes that the units raise.
#pragma once

#include <stdexcept>
#include <string>

// A text that does not convert to the value it should hold (a date, a card number).
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that can't be written ("Unable to write to <path>").
class EWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
