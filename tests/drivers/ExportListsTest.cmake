# Each simulator's export list for Windows (sims/<library>.def) names exactly the functions its
# library's header lists, and SimulatedDevice: a function left out of it would be exported only
# under its decorated stdcall name, which the program does not look up, and one too many names
# what no header declares.
#
#   cmake -DSIMS=<sims folder> -DDRIVERS=<drivers folder> -P ExportListsTest.cmake
set(row "X\\([A-Za-z0-9_]+, ([A-Za-z0-9_]+), [01]\\)")
foreach(library NewICdll HandTag MemberCard PoliceGuest)
  file(READ ${DRIVERS}/${library}.h header)
  string(REGEX MATCHALL "${row}" rows "${header}")
  set(listed SimulatedDevice)
  foreach(one IN LISTS rows)
    string(REGEX REPLACE "${row}" "\\1" name "${one}")
    list(APPEND listed ${name})
  endforeach()

  file(STRINGS ${SIMS}/${library}.def lines)
  set(exported)
  set(in_exports FALSE)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^;")
      continue()
    elseif(line STREQUAL "EXPORTS")
      set(in_exports TRUE)
    elseif(in_exports)
      list(APPEND exported ${line})
    endif()
  endforeach()

  list(SORT listed)
  list(SORT exported)
  if(NOT listed STREQUAL exported)
    message(SEND_ERROR "sims/${library}.def exports \"${exported}\"; "
                       "drivers/${library}.h lists \"${listed}\"")
  endif()
endforeach()
