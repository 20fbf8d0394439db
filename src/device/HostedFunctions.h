// A driver library's function table whose calls go to a driver host: each function the
// library has is carried out by the host, its inputs (integers, texts) sent, its output
// buffers filled from the reply. A call that fails in the host returns kHostedCallFailed, which
// every driver takes for a failed operation.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "device/DriverBuffer.h"
#include "device/HostedLibrary.h"

// The status of a call that the host could not carry out.
inline constexpr std::int32_t kHostedCallFailed = -1;

namespace hostedcall {

inline void Take(std::vector<driverframe::TValue>& inputs, std::vector<char*>&,
                 std::int32_t value) {
  inputs.emplace_back(value);
}
inline void Take(std::vector<driverframe::TValue>& inputs, std::vector<char*>&, const char* text) {
  inputs.emplace_back(std::string(text != nullptr ? text : ""));
}
inline void Take(std::vector<driverframe::TValue>&, std::vector<char*>& outputs, char* buffer) {
  outputs.push_back(buffer);
}

template <typename... TParameters>
void Route(std::function<std::int32_t(TParameters...)>& routed, THostedLibrary& library,
           std::string name) {
  routed = [&library, name = std::move(name)](TParameters... parameters) -> std::int32_t {
    std::vector<driverframe::TValue> inputs;
    std::vector<char*> outputs;
    inputs.reserve(sizeof...(TParameters));
    outputs.reserve(sizeof...(TParameters));
    (Take(inputs, outputs, parameters), ...);
    TDriverCallResult result = library.Call(name, std::move(inputs));
    if (!result.Returned) return kHostedCallFailed;
    // Each buffer as the library left it in the host, at most the buffer's size.
    for (std::size_t i = 0; i < outputs.size() && i < result.Outputs.size(); ++i)
      std::memcpy(outputs[i], result.Outputs[i].data(),
                  std::min(result.Outputs[i].size(), DriverBufferSize));
    return result.Status;
  };
}

}  // namespace hostedcall

// The table TFunctions (a DRIVER_LIBRARY's) with each function the hosted library has routed
// to it; the library must outlive the table.
template <typename TFunctions>
TFunctions HostedFunctions(THostedLibrary& library) {
  TFunctions table;
  TFunctions::ForEach(table, [&library](const char* name, bool, auto& slot) {
    if (library.Has(name)) hostedcall::Route(slot.Routed, library, name);
  });
  return table;
}
