#include "kinds/door/store/RecordBackend.h"

std::string StoreDateTimeText(TDateTime value, bool milliseconds) {
  return FormatDateTime(milliseconds ? "yyyy-mm-dd hh:nn:ss.zzz" : "yyyy-mm-dd hh:nn:ss", value);
}

std::optional<TDateTime> ParseStoreDateTime(std::string_view text) {
  // The program's own date-time form, after two things an engine may hand back: a 'T'
  // between date and time, and more fraction digits than the milliseconds kept.
  std::string normal(text);
  if (const size_t t = normal.find('T'); t != std::string::npos) normal[t] = ' ';
  if (const size_t dot = normal.find('.'); dot != std::string::npos) {
    size_t end = dot + 1;
    while (end < normal.size() && normal[end] >= '0' && normal[end] <= '9') ++end;
    if (end - dot > 4) normal.erase(dot + 4, end - dot - 4);
  }
  return TryStrToDateTime(normal);
}
