# Puts each simulated library into the installation folder under its kind's file name, where
# the program loads it, unless a library that is no simulator is there: a maker's library put
# in its place stays as it is. A simulator is known by the name of its state file inside it.
#
#   cmake -DFROM=<folder of the simulators> -DTO=<installation folder>
#         -DLIBRARIES=<file>:<state file>,... -P PlaceSimulators.cmake
string(REPLACE "," ";" LIBRARIES "${LIBRARIES}")
foreach(entry IN LISTS LIBRARIES)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 file)
  list(GET parts 1 state)
  set(placed "${TO}/${file}")
  if(EXISTS "${placed}" OR IS_SYMLINK "${placed}")
    file(STRINGS "${placed}" marks LIMIT_COUNT 1 REGEX "${state}")
    if(NOT marks)
      message(STATUS "${placed} is no simulator: left as it is")
      continue()
    endif()
  endif()
  # copy_if_different keeps the time stamp of an unchanged copy.
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${FROM}/${file}" "${placed}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
