/*
 * Turns each member-card operation into one call of the maker's library. Texts going in are
 * converted to the library's code set first, and texts coming back are read from fixed-size
 * buffers and converted the other way. The library reports success as 0, which becomes true here;
 * any other number becomes false.
 */
#include "kinds/member/LibraryMemberUnit.h"

#include <utility>

#include "device/DriverBuffer.h"
#include "text/CodePage.h"

TLibraryMember::TLibraryMember(const TMemberFunctions& Library, std::string CodeSet,
                               const TLogFile* log)
    : Library_(Library), CodeSet_(std::move(CodeSet)), Log_(log) {}

void TLibraryMember::ShowOptions() {
  if (Library_.ShowOptions != nullptr) Library_.ShowOptions();
}

bool TLibraryMember::OpenPort() {
  return Library_.OpenPort() == 0;
}

bool TLibraryMember::ClosePort() {
  return Library_.ClosePort() == 0;
}

void TLibraryMember::Beep() {
  Library_.Beep();
}

bool TLibraryMember::WriteMemberCard(std::string CardNo, std::string Text2, std::string Text3,
                                     std::string Text4, int32_t Channel) {
  // The converted texts are kept in locals because the library gets bare pointers into them, which
  // must stay valid for the whole call.
  const std::string cardNo = codepage::ToCodeSet(CardNo, CodeSet_);
  const std::string text2 = codepage::ToCodeSet(Text2, CodeSet_);
  const std::string text3 = codepage::ToCodeSet(Text3, CodeSet_);
  const std::string text4 = codepage::ToCodeSet(Text4, CodeSet_);
  return Library_.WriteMemberCard(cardNo.c_str(), text2.c_str(), text3.c_str(), text4.c_str(),
                                  Channel) == 0;
}

bool TLibraryMember::ReadMemberCard(bool ReadFlag, std::string& CardNo, std::string& Password,
                                    std::string& ExpireDate, std::string& GuestName,
                                    std::string& Score, int32_t Channel) {
  TDriverBuffer cardNo, password, expireDate, guestName, score;
  // The result is only noted here, since the buffers have to be checked before it can count: a
  // call that returned 0 but wrote too far is still a failed read.
  const bool ok =
      Library_.ReadMemberCard(ReadFlag ? 1 : 0, cardNo.data(), password.data(), expireDate.data(),
                              guestName.data(), score.data(), Channel) == 0;
  // One overrun discards all five texts, not just the one whose buffer was hit.
  if (!BuffersIntact("ReadMemberCard", {&cardNo, &password, &expireDate, &guestName, &score},
                     Log_)) {
    CardNo.clear(), Password.clear(), ExpireDate.clear(), GuestName.clear(), Score.clear();
    return false;
  }
  // Copied even when ok is false, so callers must go by the returned value and not by whether a
  // text is filled.
  CardNo = BufferText(cardNo, CodeSet_);
  Password = BufferText(password, CodeSet_);
  ExpireDate = BufferText(expireDate, CodeSet_);
  GuestName = BufferText(guestName, CodeSet_);
  Score = BufferText(score, CodeSet_);
  return ok;
}

bool TLibraryMember::PrintMemberCard(std::string CardNo, std::string PrintText) {
  const std::string cardNo = codepage::ToCodeSet(CardNo, CodeSet_);
  const std::string printText = codepage::ToCodeSet(PrintText, CodeSet_);
  return Library_.PrintMemberCard(cardNo.c_str(), printText.c_str()) == 0;
}
