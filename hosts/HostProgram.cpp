// The driver host: loads one driver library and carries out its functions for the server, one
// framed call at a time, over its standard input and output (DriverFrame.h), until its input
// ends. A library that hangs or crashes takes only this process with it.
//
//   doorlock_driver_host <kind> <library file> [<what>]
//
// <kind> names the library's C header (hand, encoder, member, police: each header in drivers/
// states its kind's name, DriverKinds.h lists them); <what> names the library in messages
// ("手牌驱动库"). The first reply, before any call, says whether the library loaded: returned
// (status 0, outputs: the simulator's line, empty for a maker's library, then the name of each
// function of the list that the library has) or a host error
// with the loader's text naming the file or the missing function, after which the host ends
// with status 2. A call's reply carries the function's status and its output buffers whole;
// a call the host can't make (an unknown or absent function, inputs that don't fit the
// function) gets a host error and the host carries on. The calls that follow a call in its
// frame are made after it while their conditions hold, each replied to as it returns.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "DriverKinds.h"
#include "library/DriverFrame.h"
#include "library/SharedLibrary.h"
#include "text/Utf16.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

using driverframe::TReply;
using driverframe::TValue;

// Space behind each output buffer, filled with a pattern: a library that writes past the
// buffer's end writes here, where it harms nothing, and the call is reported as failed.
constexpr std::size_t kGuardSize = 3840;
constexpr char kGuardByte = '\xA5';

// The arguments of one call, taken in the order of the function's parameters: an int32_t or
// a const char* from the next input, a char* as a fresh zero-filled output buffer.
class TArguments {
 public:
  TArguments(const std::vector<TValue>& inputs, std::size_t bufferSize)
      : Inputs_(inputs), BufferSize_(bufferSize) {}

  template <typename TParameter>
  TParameter Next() {
    if constexpr (std::is_same_v<TParameter, char*>) {
      Buffers_.emplace_back(BufferSize_ + kGuardSize, '\0');
      std::memset(Buffers_.back().data() + BufferSize_, kGuardByte, kGuardSize);
      return Buffers_.back().data();
    } else if constexpr (std::is_same_v<TParameter, const char*>) {
      const std::string* text = Input<std::string>("a byte string");
      if (text == nullptr) return nullptr;
      Texts_.push_back(*text);
      return Texts_.back().c_str();
    } else {
      static_assert(std::is_same_v<TParameter, std::int32_t>,
                    "a driver function's parameters are int32_t, const char* or char*");
      const std::int32_t* number = Input<std::int32_t>("an integer");
      return number != nullptr ? *number : 0;
    }
  }

  // Why the inputs don't fit the function (empty when they do); called after every Next.
  std::string Mismatch() const {
    if (!Error_.empty()) return Error_;
    if (Used_ != Inputs_.size())
      return std::to_string(Inputs_.size()) + " inputs for " + std::to_string(Used_) +
             " parameters";
    return {};
  }

  // The output buffers, each its BufferSize_ bytes; false when the library wrote past one.
  bool TakeOutputs(std::vector<std::string>& outputs) const {
    for (const std::string& buffer : Buffers_) {
      if (buffer.find_first_not_of(kGuardByte, BufferSize_) != std::string::npos) return false;
      outputs.push_back(buffer.substr(0, BufferSize_));
    }
    return true;
  }

 private:
  template <typename T>
  const T* Input(const char* expected) {
    std::size_t index = Used_++;
    if (index >= Inputs_.size() || !std::holds_alternative<T>(Inputs_[index])) {
      if (Error_.empty()) Error_ = "input " + std::to_string(index + 1) + " should be " + expected;
      return nullptr;
    }
    return &std::get<T>(Inputs_[index]);
  }

  const std::vector<TValue>& Inputs_;
  std::size_t BufferSize_;
  std::size_t Used_ = 0;
  std::string Error_;
  std::deque<std::string> Buffers_;
  std::deque<std::string> Texts_;
};

// Calls the function at `address`, of the pointer type TFunction, with a call's inputs.
template <typename TFunction>
struct TInvoke;

template <typename... TParameters>
TReply InvokeWith(std::int32_t (*call)(void*, TParameters...), void* address, const char* name,
                  const std::vector<TValue>& inputs, std::size_t bufferSize) {
  TArguments arguments(inputs, bufferSize);
  // Braces: the arguments are taken left to right.
  std::tuple<void*, TParameters...> values{address, arguments.template Next<TParameters>()...};
  if (std::string mismatch = arguments.Mismatch(); !mismatch.empty())
    return TReply::Failed(std::string(name) + ": " + mismatch);
  TReply reply;
  reply.Status = std::apply(call, values);
  if (!arguments.TakeOutputs(reply.Outputs))
    return TReply::Failed(std::string(name) + " wrote past the end of an output buffer");
  return reply;
}

#define DRIVER_HOST_INVOKE(CONVENTION)                                                            \
  template <typename... TParameters>                                                              \
  struct TInvoke<std::int32_t(CONVENTION*)(TParameters...)> {                                     \
    static std::int32_t Call(void* address, TParameters... parameters) {                          \
      return reinterpret_cast<std::int32_t(CONVENTION*)(TParameters...)>(address)(parameters...); \
    }                                                                                             \
    /* Its arguments' bytes on the stack, as a decorated stdcall name gives them. */              \
    static constexpr std::size_t ArgumentBytes = (0 + ... + ((sizeof(TParameters) + 3) / 4 * 4)); \
    static TReply Run(void* address, const char* name, const std::vector<TValue>& inputs,         \
                      std::size_t bufferSize) {                                                   \
      return InvokeWith<TParameters...>(&Call, address, name, inputs, bufferSize);                \
    }                                                                                             \
  };
DRIVER_HOST_INVOKE()
#if defined(_WIN32) && !defined(_WIN64)
DRIVER_HOST_INVOKE(__stdcall)
#endif

// One function of a kind's list: its name, whether required, the bytes of its arguments, how
// to call it.
struct TFunction {
  const char* Name;
  bool Required;
  std::size_t ArgumentBytes;
  TReply (*Run)(void*, const char*, const std::vector<TValue>&, std::size_t);
};

#define DRIVER_HOST_ROW(member, name, required)                                \
  TFunction{#name, (required) != 0, TInvoke<decltype(&::name)>::ArgumentBytes, \
            &TInvoke<decltype(&::name)>::Run},

// Each kind's functions, from its header's list.
#define DRIVER_HOST_FUNCTIONS(kind, LIST, bufferSize) \
  const TFunction kFunctions_##kind[] = {LIST(DRIVER_HOST_ROW)};
DRIVER_KINDS(DRIVER_HOST_FUNCTIONS)

// A kind: its name on the command line, its functions, its output buffers' size.
struct TKind {
  const char* Name;
  const TFunction* Begin;
  const TFunction* End;
  std::size_t BufferSize;
};

#define DRIVER_HOST_KIND(kind, LIST, bufferSize) \
  {#kind, std::begin(kFunctions_##kind), std::end(kFunctions_##kind), bufferSize},
const TKind kKinds[] = {DRIVER_KINDS(DRIVER_HOST_KIND)};

// The loaded library's functions, resolved in the list's order.
struct TResolved {
  const TFunction* Function;
  void* Address;
};

// Closes every descriptor but the standard three that the server may have let the host
// inherit, so that the host holds none of the server's sockets or files.
void CloseInherited() {
#if defined(__linux__) && defined(SYS_close_range)
  if (syscall(SYS_close_range, 3u, ~0u, 0u) == 0) return;
#endif
#ifndef _WIN32
  for (int fd = 3, last = static_cast<int>(sysconf(_SC_OPEN_MAX)); fd < last; ++fd) close(fd);
#endif
}

// The stream the replies go to: the process's standard output, which from here on is the
// standard error instead, so that what a library prints does not break a frame.
std::FILE* TakeReplyStream() {
#ifdef _WIN32
  _setmode(0, _O_BINARY);
  int out = _dup(1);
  _dup2(2, 1);
  _setmode(out, _O_BINARY);
  return _fdopen(out, "wb");
#else
  int out = fcntl(1, F_DUPFD_CLOEXEC, 3);
  dup2(2, 1);
  return out >= 0 ? fdopen(out, "wb") : nullptr;
#endif
}

int Serve(std::FILE* replies, const TKind& kind, const std::string& file, const std::string& what) {
  TSharedLibrary library;
  std::vector<TResolved> functions;
  try {
    library.Load(file, what);
    for (const TFunction* function = kind.Begin; function != kind.End; ++function) {
      void* address = nullptr;
      library.Optional(function->Name, address);
#if defined(_WIN32) && !defined(_WIN64)
      // A 32-bit library may export a stdcall function under its decorated name only: with a
      // leading underscore (Microsoft's compilers) or without (GCC's), then "@" and the bytes
      // of its arguments.
      const std::string decorated =
          std::string(function->Name) + "@" + std::to_string(function->ArgumentBytes);
      if (address == nullptr) library.Optional(("_" + decorated).c_str(), address);
      if (address == nullptr) library.Optional(decorated.c_str(), address);
#endif
      // A required function found under neither name: the loader's text for the plain one.
      if (address == nullptr && function->Required) library.Require(function->Name, address);
      functions.push_back({function, address});
    }
  } catch (const ELibraryError& error) {
    driverframe::WriteFrame(replies, driverframe::EncodeReply(TReply::Failed(error.what())));
    return 2;
  }
  TReply ready;
  ready.Outputs.push_back(library.SimulatedDevice());
  for (const TResolved& resolved : functions)
    if (resolved.Address != nullptr) ready.Outputs.push_back(resolved.Function->Name);
  if (!driverframe::WriteFrame(replies, driverframe::EncodeReply(ready))) return 3;

  // Makes one call and sends its reply; false when the reply can't be sent.
  TReply reply;
  auto make = [&](const std::string& function, const std::vector<TValue>& inputs) {
    reply = TReply::Failed("no function " + function + " in the " + kind.Name + " library's list");
    for (const TResolved& resolved : functions) {
      if (function != resolved.Function->Name) continue;
      if (resolved.Address == nullptr)
        reply = TReply::Failed(what + " " + file + " 中找不到函数 " + function);
      else
        reply = resolved.Function->Run(resolved.Address, resolved.Function->Name, inputs,
                                       kind.BufferSize);
      break;
    }
    return driverframe::WriteFrame(replies, driverframe::EncodeReply(reply));
  };

  for (;;) {
    std::optional<std::string> payload;
    driverframe::TCall call;
    try {
      payload = driverframe::ReadFrame(stdin);
      if (!payload) return 0;
      call = driverframe::DecodeCall(*payload);
    } catch (const driverframe::EFrameError& error) {
      // The stream can't be trusted past a bad frame: say so and end.
      driverframe::WriteFrame(replies, driverframe::EncodeReply(TReply::Failed(error.what())));
      return 3;
    }
    if (!make(call.Function, call.Inputs)) return 3;
    for (const driverframe::TFollowingCall& next : call.Then) {
      if (!driverframe::Follows(reply, next)) break;
      if (!make(next.Function, next.Inputs)) return 3;
    }
  }
}

#ifdef _WIN32
// Where the fault handler says how the host ends: the reply stream. The handler is called by
// the system with nothing of the host's own, so this one stream is the host's only global.
std::FILE* faultReplies = nullptr;

// The fault's name for the log, for the faults a library commits.
const char* FaultName(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
      return "EXCEPTION_ACCESS_VIOLATION";
    case EXCEPTION_STACK_OVERFLOW:
      return "EXCEPTION_STACK_OVERFLOW";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
      return "EXCEPTION_ILLEGAL_INSTRUCTION";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      return "EXCEPTION_INT_DIVIDE_BY_ZERO";
    case EXCEPTION_PRIV_INSTRUCTION:
      return "EXCEPTION_PRIV_INSTRUCTION";
    case EXCEPTION_IN_PAGE_ERROR:
      return "EXCEPTION_IN_PAGE_ERROR";
    default:
      return "";
  }
}

// A library that faults ends the host at once, the fault's code its exit status, with no
// error box and no debugger waiting for someone who is not there. The call's reply says which
// fault it was first: an exit status holds only its low 8 bits.
LONG WINAPI EndOnFault(EXCEPTION_POINTERS* fault) {
  const DWORD code = fault->ExceptionRecord->ExceptionCode;
  if (faultReplies != nullptr) {
    char text[96];
    const char* name = FaultName(code);
    std::snprintf(text, sizeof text, "异常 0x%08lX%s%s%s", static_cast<unsigned long>(code),
                  *name ? " (" : "", name, *name ? ")" : "");
    driverframe::WriteFrame(faultReplies, driverframe::EncodeReply(TReply::Ending(text)));
  }
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}
#endif

// The command line's words in UTF-8, as the server wrote them: on Windows main's own are in
// the system's code page, which can't hold every name.
std::vector<std::string> Words(int argc, char** argv) {
  std::vector<std::string> words;
#ifdef _WIN32
  int count = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) words.push_back(utf16::Utf8FromWide(wide[i]));
    LocalFree(wide);
    return words;
  }
#endif
  words.assign(argv, argv + argc);
  return words;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(EndOnFault);
#endif
  CloseInherited();
  std::vector<std::string> words = Words(argc, argv);
  if (words.size() < 3 || words.size() > 4) {
    std::string kinds;
    for (const TKind& kind : kKinds) {
      if (!kinds.empty()) kinds += '|';
      kinds += kind.Name;
    }
    std::fprintf(stderr, "usage: doorlock_driver_host <%s> <library file> [<what>]\n",
                 kinds.c_str());
    return 64;
  }
  std::FILE* replies = TakeReplyStream();
  if (replies == nullptr) {
    std::fprintf(stderr, "driver host: no reply stream\n");
    return 2;
  }
#ifdef _WIN32
  faultReplies = replies;
#endif
  const std::string& kindName = words[1];
  for (const TKind& kind : kKinds)
    if (kindName == kind.Name)
      return Serve(replies, kind, words[2], words.size() == 4 ? words[3] : words[1]);
  std::string unknown = "driver host: unknown kind " + kindName;
  driverframe::WriteFrame(replies, driverframe::EncodeReply(TReply::Failed(unknown)));
  return 64;
}
