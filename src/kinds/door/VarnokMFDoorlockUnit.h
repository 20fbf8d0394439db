// The door-lock driver for the lock maker's MF card encoder: each operation is one call into
// the encoder library. It composes the card data string, logs the library's status codes and
// reads the card number that the library hands back as hexadecimal text.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "device/CallSequence.h"
#include "kinds/door/BaseDoorlockUnit.h"
#include "kinds/door/EncoderLibrary.h"

class TLogFile;
class TOption;

class TVarnokMFDoorlock : public TBaseDoorlock {
 public:
  // Drives the encoder through these library functions (all six set); the card-loss switch
  // comes from `Options` at each issue (none: on); the library's texts are in CodeSet (empty:
  // the system code page); its lines go to Log (null: nowhere), which outlives it.
  explicit TVarnokMFDoorlock(const TNewICFunctions& Library, const TOption* Options = nullptr,
                             std::string CodeSet = {}, const TLogFile* Log = nullptr);

  // Shows the lock options window through OptionsWindow.
  void ShowOptions() override;
  // Opens the encoder port; logs the outcome.
  bool OpenPort() override;
  // Sounds the encoder's buzzer.
  void Beep() override;
  // Closes the encoder port; always true.
  bool ClosePort() override;
  bool PortIsOpen() const override { return PortOpen_; }
  // Writes a guest card for the stay's room, valid from its StartTime to EndTime; logs the
  // outcome.
  // Raises EConvertError, without calling the library, when a card can't carry either time.
  // A card written with a returned number that is no 64-bit hexadecimal number is issued
  // with CardNo 0, the number's text logged ("已写卡,卡号无效:'..'"). False when the library
  // wrote past a buffer.
  bool IssueCard(const TEncoderCard& Card, uint64_t& CardNo) override;
  // Reads the card on the encoder; logs its content and number. False when the library wrote
  // past a buffer, and, its text logged ("读卡失败,卡号无效:'..'"), when the returned card
  // number is no 64-bit hexadecimal number.
  bool ReadCard(uint64_t& CardNo) override;
  bool ReadCardContent(uint64_t& CardNo, std::string& Content) override;
  // Erases the card on the encoder; logs the outcome. False when the library wrote past
  // its buffer.
  bool EraseCard() override;

  // The library calls this driver makes right after a card call, with no decision between
  // them but the card call's status: the buzzer after a card written, read or erased (status 0
  // in the low 8 bits).
  static constexpr TCallSequence CallSequences[] = {
      {"IssueData", "BeepNow", 0xFFu, 0},
      {"ReadData", "BeepNow", 0xFFu, 0},
      {"CancelCard", "BeepNow", 0xFFu, 0},
  };

  // The message text of a library status code; empty for codes without one.
  static std::string StatusText(int32_t Code);
  // The card data string: T0|R<building>-<floor>-<room>|S0|D<yymmddhhnn>|O<yymmddhhnn>|L1 or L0.
  static std::string CardData(const std::string& BuildingCode, const std::string& FloorCode,
                              const std::string& RoomCode, TDateTime StartTime, TDateTime EndTime,
                              bool Loss);
  // The card number from its hexadecimal text (1 to 16 significant digits, leading zeros
  // allowed, no sign, prefix or blank), unsigned; empty for any other text.
  static std::optional<uint64_t> CardNoFromHex(const std::string& Text);

  // Shows the lock options window modally; set by the windows. Empty means no window.
  std::function<void()> OptionsWindow;

 private:
  // The card number the library handed back in the buffer; empty, with the line Outcome +
  // ",卡号无效:'<text>'" logged, when it is no card number.
  std::optional<uint64_t> ReturnedCardNo(const TDriverBuffer& buffer, const char* Outcome) const;

  TNewICFunctions Library_;
  const TOption* Options_;
  std::string CodeSet_;
  const TLogFile* Log_;
  std::atomic<bool> PortOpen_{false};
};
