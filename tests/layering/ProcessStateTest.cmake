# No process-wide mutable state in the program's own code: what a unit writes to (the log, the
# settings, a code set) is handed to it by whoever builds it. Read from the sources themselves:
# a variable at namespace scope (a line of its own at the left margin, as the format puts
# them) that is not const, a static that is not const, and an extern declaration. Thread-local
# names are per thread and pass. The few that must be process-wide are listed below with why.
#
#   cmake -DSRC=<src folder> -P ProcessStateTest.cmake
cmake_policy(SET CMP0057 NEW)
set(allowed
  # A signal handler can reach nothing else: it writes a byte the run waits on.
  "run/main.cpp: int signalPipe<lb>2<rb> = {-1, -1}<sc>"
  # The system's own environment, declared for the driver host's start.
  "device/DriverHost.cpp: extern char** environ<sc>"
  # The tests' stand-in for the message boxes, installed by a test for its lifetime.
  "admin/MessageBoxUnit.cpp: TMessageBoxAnswers* Answers = nullptr<sc>")
set(keywords "inline constexpr|inline const|const|constexpr|constinit|thread_local|using|typedef|return|namespace|template|struct|class|enum|friend|static_assert|goto|case|default|public|private|protected|delete|else|extern \"C\"")
file(GLOB_RECURSE sources RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
set(faults)
foreach(source IN LISTS sources)
  # One list item a line: the list's own separators and brackets are written as <sc>, <lb>
  # and <rb> first.
  file(READ ${SRC}/${source} content)
  string(REPLACE ";" "<sc>" content "${content}")
  string(REPLACE "[" "<lb>" content "${content}")
  string(REPLACE "]" "<rb>" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  foreach(line IN LISTS lines)
    set(fault "")
    # A declaration at the left margin that ends on its line, with no parenthesis before an
    # initializer (a function is no variable): a variable of the namespace.
    if(line MATCHES "^[A-Za-z_][A-Za-z0-9_:<>,*& ]*[ *&][A-Za-z_][A-Za-z0-9_]*(<lb>[^<]*<rb>)?( = .*| ?{.*})?<sc>$"
       AND NOT line MATCHES "^(${keywords})[ \t:]")
      set(fault "variable of the namespace")
    endif()
    # A static that is not const: a variable of the process, or of every object of a class.
    # (One initialised with parentheses reads as a function and is not seen.)
    if(line MATCHES "^[ \t]*static[ \t]" AND NOT line MATCHES "static[ \t]+(inline[ \t]+)?(const|constexpr|constinit[ \t]+const|thread_local)[ \t]"
       AND NOT line MATCHES "\\(")
      set(fault "static that is not const")
    endif()
    if(line MATCHES "^[ \t]*extern[ \t]" AND NOT line MATCHES "extern[ \t]+(\"C\"|const[ \t])")
      set(fault "extern declaration")
    endif()
    if(fault AND NOT "${source}: ${line}" IN_LIST allowed)
      string(REPLACE "<sc>" "\\;" shown "${line}")
      string(REPLACE "<lb>" "[" shown "${shown}")
      string(REPLACE "<rb>" "]" shown "${shown}")
      list(APPEND faults "${source}: ${shown} (${fault})")
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Process-wide mutable state:\n${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files read, no process-wide mutable state but the listed")
