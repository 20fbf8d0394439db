#include "kinds/hand/LibraryHandUnit.h"

#include <utility>

#include "device/DriverBuffer.h"

namespace {

// One tag operation: a fresh buffer, the call (`name` in the library), the number it left.
// A call that wrote past the buffer fails and leaves no number.
template <typename TSlot>
bool TagOperation(const TSlot& function, const char* name, const std::string& codeSet,
                  const TLogFile* log, std::string& HandNo) {
  TDriverBuffer handNo;
  const bool ok = function(handNo.data()) == 0;
  if (!BuffersIntact(name, {&handNo}, log)) {
    HandNo.clear();
    return false;
  }
  HandNo = BufferText(handNo, codeSet);
  return ok;
}

}  // namespace

TLibraryHand::TLibraryHand(const THandFunctions& Library, std::string CodeSet, const TLogFile* log)
    : Library_(Library), CodeSet_(std::move(CodeSet)), Log_(log) {}

void TLibraryHand::ShowOptions() {
  if (Library_.ShowOptions != nullptr) Library_.ShowOptions();
}

bool TLibraryHand::OpenPort() {
  return Library_.OpenPort() == 0;
}

void TLibraryHand::Beep() {
  Library_.Beep();
}

bool TLibraryHand::ClosePort() {
  return Library_.ClosePort() == 0;
}

bool TLibraryHand::IssueHand(std::string& HandNo) {
  return TagOperation(Library_.IssueHand, "IssueHand", CodeSet_, Log_, HandNo);
}

bool TLibraryHand::ReadHand(std::string& HandNo) {
  return TagOperation(Library_.ReadHand, "ReadHand", CodeSet_, Log_, HandNo);
}

bool TLibraryHand::EraseHand(std::string& HandNo) {
  return TagOperation(Library_.EraseHand, "EraseHand", CodeSet_, Log_, HandNo);
}
