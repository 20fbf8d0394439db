# What the include paths can't rule out, read from the sources themselves: the XML wire (the
# pugixml parser, a system header any unit could reach, and the 0-byte framing of requests and
# answers) is included only under src/frontends/xml; and no kind and no device includes a front
# end. The PMS test client (src/client) is a program of its own and writes the wire itself.
#
#   cmake -DSRC=<src folder> -P WireIncludesTest.cmake
file(GLOB_RECURSE sources RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
set(faults)
foreach(source IN LISTS sources)
  file(STRINGS ${SRC}/${source} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(NOT source MATCHES "^(frontends/xml|client)/")
      if(line MATCHES "pugixml|frontends/xml/(RequestReader|ResponseFraming|RequestDocument|ConnectionSession)\\.h")
        list(APPEND faults "${source}: ${line} (the XML wire lives in frontends/xml)")
      endif()
    endif()
    if(source MATCHES "^(kinds|device|protocol)/" AND line MATCHES "\"frontends/")
      list(APPEND faults "${source}: ${line} (a kind or a device includes no front end)")
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Includes out of place:\n${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files read, every include in place")
