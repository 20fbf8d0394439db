// The binding of one driver library: its file loaded from the installation folder and its
// functions resolved into a table of function pointers. The library's C header (drivers/) is
// the one statement of its interface: it declares the functions and lists them, with which are
// required, as rows X(member, name, required); the table's pointer types come from those
// declarations. A kind's binding file names the header's list, the file and its description.
#pragma once

#include <string>

#include "device/DriverSlot.h"
#include "library/SharedLibrary.h"
#include "settings/AppPaths.h"

// A driver library's file name on this platform, from its base name: "HandTag" gives
// HandTag.dll on Windows, libHandTag.so elsewhere.
#ifdef _WIN32
#define DRIVER_LIBRARY_FILE_NAME(base) base ".dll"
#else
#define DRIVER_LIBRARY_FILE_NAME(base) "lib" base ".so"
#endif

// A loaded driver library; unloads it when destroyed. Whoever uses its functions must be gone
// before it is. TDescription (declared by DRIVER_LIBRARY below) gives:
//   TFunctions                               the function table, one pointer per function,
//                                            with ForEach(table, visit) over its rows
//   static constexpr const char* FileName;   the file name on this platform
//   static constexpr const char* What;       the library's name in messages ("手牌驱动库")
template <typename TDescription>
class TDriverLibrary {
 public:
  using TFunctions = typename TDescription::TFunctions;
  // The library's file name on this platform and what it is in messages, stated once by its
  // binding.
  static constexpr const char* File = TDescription::FileName;
  static constexpr const char* What = TDescription::What;

  // Loads the library from directory (with or without a trailing separator) and resolves its
  // functions in the list's order. Raises ELibraryError "无法加载<What> <file>: <reason>" for a
  // file that can't be loaded, and "<What> <file> 中找不到函数 <name>: <reason>" for the first
  // required function the library lacks; an optional one it lacks stays nullptr.
  static TDriverLibrary Load(const std::string& directory) {
    TDriverLibrary library;
    library.Library_.Load(JoinPath(directory, TDescription::FileName), TDescription::What);
    const TSharedLibrary& loaded = library.Library_;
    TFunctions::ForEach(library.Functions_, [&loaded](const char* name, bool required, auto& slot) {
      if (required)
        loaded.Require(name, slot.Raw);
      else
        loaded.Optional(name, slot.Raw);
    });
    return library;
  }

  // The resolved functions.
  const TFunctions& Functions() const { return Functions_; }
  // Full path of the loaded file.
  const std::string& FileName() const { return Library_.FileName(); }
  // The line of a simulated library (empty for a maker's).
  std::string SimulatedDevice() const { return Library_.SimulatedDevice(); }

 private:
  TDriverLibrary() = default;

  TSharedLibrary Library_;
  TFunctions Functions_;
};

// One row X(member, name, required) of a header's list as a slot of the function table, typed
// after the header's declaration of the function: the library's own function, or its call
// through a driver host.
#define DRIVER_FUNCTION_SLOT(member, name, required) TDriverSlot<decltype(&::name)> member;
// The same row as ForEach hands it on: the exported name, whether required, the slot.
#define DRIVER_FUNCTION_ROW(member, name, required) visit(#name, (required) != 0, table.member);

// Declares, for the library whose header lists its functions as LIST(X), the function table
// TTable (one pointer per row, named after the row's member) and TLibrary, that library
// loaded from the file fileName and called `what` in messages (a TDriverLibrary).
#define DRIVER_LIBRARY(TLibrary, TTable, LIST, fileName, what) \
  struct TTable {                                              \
    LIST(DRIVER_FUNCTION_SLOT)                                 \
    template <typename TVisit>                                 \
    static void ForEach(TTable& table, TVisit visit) {         \
      LIST(DRIVER_FUNCTION_ROW)                                \
    }                                                          \
  };                                                           \
  struct TLibrary##Description {                               \
    using TFunctions = TTable;                                 \
    static constexpr const char* FileName = fileName;          \
    static constexpr const char* What = what;                  \
  };                                                           \
  using TLibrary = TDriverLibrary<TLibrary##Description>
