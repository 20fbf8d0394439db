// The FIAS record reader over any byte stream, cut into pieces where the input says: it never
// faults, no record it hands on is longer than its limit or holds a frame byte, and every
// record it reads, written out again, reads back the same in either code page.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "text/FiasRecord.h"
#include "text/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  TFiasRecordReader reader;
  while (input.remaining_bytes() > 0) {
    const std::string piece = input.ConsumeRandomLengthString(4096);
    for (const TFiasRecordReader::TFrame& frame : reader.Feed(piece)) {
      FUZZ_REQUIRE(frame.Bytes.size() <= TFiasRecordReader::kMaxRecord);
      if (frame.Overlong) continue;
      FUZZ_REQUIRE(frame.Bytes.find_first_of(std::string("\x02\x03", 2)) == std::string::npos);
      for (const std::string codeSet : {"UTF-8", "GBK"}) {
        const auto record = DecodeFiasRecord(frame.Bytes, codeSet);
        if (!record) continue;
        FUZZ_REQUIRE(record->Id.size() == 2);
        FUZZ_REQUIRE(utf8::IsValid(record->Text()));
        // Values hold no '|' (it ends a field), so the record goes out and comes back whole.
        const std::string bytes = EncodeFiasRecord(*record, codeSet);
        TFiasRecordReader again;
        const auto frames = again.Feed(bytes);
        FUZZ_REQUIRE(frames.size() == 1 && !frames[0].Overlong);
        const auto back = DecodeFiasRecord(frames[0].Bytes, codeSet);
        FUZZ_REQUIRE(back.has_value());
        FUZZ_REQUIRE(back->Id == record->Id && back->Fields == record->Fields);
      }
    }
  }
  return 0;
}
