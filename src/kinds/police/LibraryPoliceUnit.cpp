/*
 * Fetches a guest from the police library through twelve output buffers and keeps it as converted
 * text in one reused record.
 */
#include "kinds/police/LibraryPoliceUnit.h"

#include <utility>

#include "device/DriverBuffer.h"

TLibraryPolice::TLibraryPolice(const TPoliceFunctions& Library, std::string CodeSet,
                               const TLogFile* log)
    : Library_(Library), CodeSet_(std::move(CodeSet)), Log_(log) {}

void TLibraryPolice::ShowOptions() {
  if (Library_.ShowOptions != nullptr) Library_.ShowOptions();
}

const TGuest* TLibraryPolice::GetGuest() {
  TDriverBuffer values[12];
  const int32_t result =
      Library_.GetGuest(values[0].data(), values[1].data(), values[2].data(), values[3].data(),
                        values[4].data(), values[5].data(), values[6].data(), values[7].data(),
                        values[8].data(), values[9].data(), values[10].data(), values[11].data());
  // Checked before the result, so an overrun is logged even when the call also failed, and no text
  // is taken from the buffers.
  if (!BuffersIntact("GetGuest",
                     {&values[0], &values[1], &values[2], &values[3], &values[4], &values[5],
                      &values[6], &values[7], &values[8], &values[9], &values[10], &values[11]},
                     Log_))
    return nullptr;
  // Only 0 means a guest was given; Guest_ then keeps its old values, but the caller gets null.
  if (result != 0) return nullptr;
  // Must follow the library's argument order: values[0] is the room number, values[11] the
  // birthday.
  std::string* fields[12] = {&Guest_.RoomNo,       &Guest_.EnterTime,    &Guest_.IdCardTypeID,
                             &Guest_.IdCardNo,     &Guest_.Name,         &Guest_.Nationality,
                             &Guest_.GenderID,     &Guest_.SalutationID, &Guest_.CountryCode,
                             &Guest_.ProvinceCode, &Guest_.Address,      &Guest_.Birthday};
  for (int i = 0; i < 12; ++i) *fields[i] = BufferText(values[i], CodeSet_);
  return &Guest_;
}
