# The driver host's table of kinds, made from the drivers' headers. The header of each driver
# library states in one line the name the host's command line gives its kind, its function
# list and its buffers' size:
#
#   #define NEWIC_DRIVER_KIND(X) X(encoder, NEWIC_FUNCTIONS, NEWIC_BUFFER_SIZE)
#
# The table, DriverKinds.h, includes every header of drivers/ that has such a line and lists
# the lines as one macro, DRIVER_KINDS(X). A header with a function list (NAME_FUNCTIONS(X))
# and no kind line stops the build: the host would not know its library.
#
# doorlock_driver_kinds(<drivers folder> <output folder>) adds the rule that makes
# <output folder>/DriverKinds.h; the rule runs this file as a script:
#   cmake -DDRIVERS=<drivers folder> -DOUTPUT=<file> -P DriverKinds.cmake

function(doorlock_driver_kinds drivers output_dir)
  file(GLOB headers CONFIGURE_DEPENDS ${drivers}/*.h)
  add_custom_command(
    OUTPUT ${output_dir}/DriverKinds.h
    COMMAND ${CMAKE_COMMAND} -DDRIVERS=${drivers} -DOUTPUT=${output_dir}/DriverKinds.h -P
            ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    DEPENDS ${headers} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "The driver host's kinds from ${drivers}"
    VERBATIM)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DRIVERS AND OUTPUT)
  file(GLOB headers ${DRIVERS}/*.h)
  list(SORT headers)
  set(includes "")
  set(rows "")
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(STRINGS ${header} kind REGEX "^#define [A-Z0-9_]+_DRIVER_KIND\\(X\\) ")
    file(STRINGS ${header} list REGEX "^#define [A-Z0-9_]+_FUNCTIONS\\(X\\)")
    list(LENGTH kind count)
    if(count GREATER 1)
      message(FATAL_ERROR "drivers/${name} names ${count} kinds; a library is of one")
    elseif(count EQUAL 0)
      if(list)
        message(FATAL_ERROR
          "drivers/${name} lists functions but names no kind: the driver host needs a line "
          "#define <PREFIX>_DRIVER_KIND(X) X(<kind>, <PREFIX>_FUNCTIONS, <PREFIX>_BUFFER_SIZE)")
      endif()
      continue()
    endif()
    string(REGEX REPLACE "^#define ([A-Z0-9_]+_DRIVER_KIND)\\(X\\).*" "\\1" macro "${kind}")
    string(APPEND includes "#include <${name}>\n")
    string(APPEND rows "  ${macro}(X) \\\n")
  endforeach()
  if(rows STREQUAL "")
    message(FATAL_ERROR "no header in ${DRIVERS} names a driver kind")
  endif()
  set(text "// Made by the build from the headers in drivers/ (hosts/DriverKinds.cmake): every
// driver library's kind, as rows X(kind, function list, buffer size).
#pragma once

${includes}
#define DRIVER_KINDS(X) \\
${rows}
")
  # Written only when it changes, so that the host is compiled again only then.
  set(old "")
  if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${OUTPUT} "${text}")
  endif()
endif()
