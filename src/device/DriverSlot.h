// One function of a driver library as the program calls it: either the library's own function
// in this process (Raw), or the same call carried to a driver host (Routed). The caller sees
// one signature, the header's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "library/SharedLibrary.h"

// The parameter list of a driver function pointer type, whatever its calling convention.
template <typename TPointer>
struct TDriverSignature;
template <typename... TParameters>
struct TDriverSignature<std::int32_t (*)(TParameters...)> {
  using TCall = std::int32_t(TParameters...);
};
#if defined(_WIN32) && !defined(_WIN64)
template <typename... TParameters>
struct TDriverSignature<std::int32_t(__stdcall*)(TParameters...)> {
  using TCall = std::int32_t(TParameters...);
};
#endif

template <typename TPointer>
class TDriverSlot {
 public:
  using TCall = typename TDriverSignature<TPointer>::TCall;

  TDriverSlot() = default;
  TDriverSlot(std::nullptr_t) {}
  // A function of this process: the loaded library's, or a test's.
  TDriverSlot(TPointer raw) : Raw(raw) {}
  TDriverSlot& operator=(TPointer raw) {
    Raw = raw;
    Routed = nullptr;
    return *this;
  }
  TDriverSlot& operator=(std::nullptr_t) {
    Raw = nullptr;
    Routed = nullptr;
    return *this;
  }

  // Whether the library has the function.
  explicit operator bool() const { return Raw != nullptr || Routed != nullptr; }
  friend bool operator==(const TDriverSlot& slot, std::nullptr_t) { return !slot; }

  template <typename... TArguments>
  std::int32_t operator()(TArguments&&... arguments) const {
    if (Routed) return Routed(std::forward<TArguments>(arguments)...);
    return Raw(std::forward<TArguments>(arguments)...);
  }

  // The library's function in this process; null when routed or absent.
  TPointer Raw = nullptr;
  // The call as a driver host carries it out; empty when the function is in this process.
  std::function<TCall> Routed;
};
