#include "text/CodePage.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>

#include "text/StringUtils.h"
#include "text/Utf8.h"

namespace codepage {
namespace {

bool IsUtf8(const std::string& name) {
  return SameText(name, "UTF-8") || SameText(name, "UTF8");
}

}  // namespace

std::string CodeSetOfLocale(const char* localeName) {
  locale_t loc = newlocale(LC_CTYPE_MASK, localeName, static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return "UTF-8";
  std::string name = nl_langinfo_l(CODESET, loc);
  freelocale(loc);
  // A plain C or POSIX locale reports ASCII; the program's texts are Chinese, so it counts as
  // UTF-8 rather than turning every such text into question marks.
  if (name.empty() || SameText(name, "ANSI_X3.4-1968") || SameText(name, "ASCII") ||
      SameText(name, "US-ASCII"))
    return "UTF-8";
  return name;
}

const std::string& SystemCodeSet() {
  static const std::string fromLocale = CodeSetOfLocale("");
  return fromLocale;
}

std::string Convert(std::string_view source, const std::string& from, const std::string& to) {
  // UTF-8 bytes that are no character are replaced before iconv sees them, run by run, so
  // that nothing after them is lost.
  std::string repaired;
  std::string_view text = source;
  if (IsUtf8(from)) {
    repaired = utf8::Repair(source);
    text = repaired;
    if (IsUtf8(to)) return repaired;
  }
  if (text.empty()) return {};
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  const bool toUtf8 = IsUtf8(to);
  std::string out;
  out.resize(text.size() * 4 + 16);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      const size_t used = outPtr - out.data();
      out.resize(out.size() * 2);
      outPtr = out.data() + used;
      outLeft = out.size() - used;
      continue;
    }
    // A byte sequence that is no character here, or a character the target can't hold:
    // put a replacement in its place and go on after it.
    const std::string replacement = toUtf8 ? "\xEF\xBF\xBD" : "?";
    if (outLeft < replacement.size() + 1) {
      const size_t used = outPtr - out.data();
      out.resize(out.size() * 2);
      outPtr = out.data() + used;
      outLeft = out.size() - used;
    }
    for (char c : replacement) *outPtr++ = c, --outLeft;
    // Skip one whole UTF-8 character when the source is UTF-8, else one byte.
    size_t skip = 1;
    if (IsUtf8(from)) {
      const auto lead = static_cast<unsigned char>(*in);
      skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (skip > inLeft) skip = inLeft;
    }
    in += skip;
    inLeft -= skip;
  }
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  iconv_close(cd);
  out.resize(outPtr - out.data());
  return out;
}

std::optional<std::string> ConvertExact(std::string_view text, const std::string& from,
                                        const std::string& to) {
  if (IsUtf8(from) && !utf8::IsValid(text)) return std::nullopt;
  if (IsUtf8(from) && IsUtf8(to)) return std::string(text);
  if (text.empty()) return std::string();
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  bool whole = true;
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) continue;
    if (errno != E2BIG) {
      whole = false;  // no character in `from` (or cut off), or none that `to` holds
      break;
    }
    const size_t used = outPtr - out.data();
    out.resize(out.size() * 2);
    outPtr = out.data() + used;
    outLeft = out.size() - used;
  }
  if (whole && iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1))
    whole = false;
  iconv_close(cd);
  if (!whole) return std::nullopt;
  out.resize(outPtr - out.data());
  // A decoder may still have put a replacement in for what it could not map.
  if (IsUtf8(to) && !utf8::IsValid(out)) return std::nullopt;
  return out;
}

std::optional<std::size_t> FirstInvalidByte(std::string_view text, const std::string& from) {
  if (IsUtf8(from)) {
    size_t pos = 0;
    char32_t cp = 0;
    while (pos < text.size())
      if (!utf8::NextCodePoint(text, pos, cp)) return pos;
    return std::nullopt;
  }
  iconv_t cd = iconv_open("UTF-8", from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1))
    return text.empty() ? std::nullopt : std::optional<std::size_t>(0);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  std::string out(4096, '\0');
  std::optional<std::size_t> invalid;
  while (inLeft > 0) {
    char* outPtr = out.data();
    size_t outLeft = out.size();
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;  // the output only: its buffer is used again
    invalid = static_cast<std::size_t>(in - text.data());
    break;
  }
  iconv_close(cd);
  return invalid;
}

bool KnownCodeSet(const std::string& codeSet) {
  if (IsUtf8(codeSet)) return true;
  iconv_t cd = iconv_open(codeSet.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}

std::string ToSystem(std::string_view utf8) {
  const std::string& target = SystemCodeSet();
  if (IsUtf8(target)) return std::string(utf8);
  return Convert(utf8, "UTF-8", target);
}

std::string FromSystem(std::string_view narrow) {
  const std::string& source = SystemCodeSet();
  if (IsUtf8(source)) return utf8::Repair(narrow);
  return Convert(narrow, source, "UTF-8");
}

}  // namespace codepage
