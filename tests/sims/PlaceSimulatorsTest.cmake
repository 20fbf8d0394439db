# What every build does in bin/, in a folder of its own: a maker's library stays byte for byte,
# an older simulator and a missing library become the simulators as built.
#
#   cmake -DPLACE=<PlaceSimulators.cmake> -DFROM=<simulators as built> -DLIBRARIES=<its list>
#         -DWORK=<a folder to use> -P PlaceSimulatorsTest.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(maker "the maker's encoder library\n")
file(WRITE "${WORK}/libNewICdll.so" "${maker}")
file(WRITE "${WORK}/libHandTag.so" "an older simulator over HandSim.ini\n")

set(failures "")
# Twice: a rebuild leaves the maker's library as the first build did.
foreach(build 1 2)
  execute_process(COMMAND ${CMAKE_COMMAND} -DFROM=${FROM} -DTO=${WORK} -DLIBRARIES=${LIBRARIES}
                          -P ${PLACE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    string(APPEND failures "build ${build}: placing failed: ${out}\n")
  endif()
  file(READ "${WORK}/libNewICdll.so" kept)
  if(NOT kept STREQUAL maker)
    string(APPEND failures "build ${build}: the maker's libNewICdll.so was replaced\n")
  endif()
  foreach(lib libHandTag.so libMemberCard.so libPoliceGuest.so)
    if(NOT EXISTS "${WORK}/${lib}")
      string(APPEND failures "build ${build}: no ${lib}\n")
      continue()
    endif()
    file(SHA256 "${WORK}/${lib}" placed)
    file(SHA256 "${FROM}/${lib}" built)
    if(NOT placed STREQUAL built)
      string(APPEND failures "build ${build}: ${lib} is not the simulator as built\n")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE "${WORK}")
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
