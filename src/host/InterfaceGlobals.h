// The process-wide interface kind, fixed before the listener starts.
#pragma once

#include <cstdint>

// 1 door lock, 2 police guest registration, 3 member card, 4 hand tag; 0 until set.
extern int32_t InterfaceKind;

// What the host does differently by kind.
struct TKindInfo {
  const char* Title;      // window caption and application title
  const char* StartLine;  // shown when the listener starts
};

// The kind's row, or nullptr for a kind outside 1 to 4.
const TKindInfo* KindInfo(int32_t kind);
// The listening port of the kind, from the system settings.
int KindPort(int32_t kind);

// Shown when the listener has stopped, for every kind.
inline constexpr const char* kStopLine = "接口监听服务器已经停止。";
