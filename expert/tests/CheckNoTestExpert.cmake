# Fails if LIBRARY holds any symbol of the test expert or its fault-injection
# controls, as `nm` shows its whole symbol table (local symbols included). The
# product expert's own symbols must be there: a library without a symbol
# table would otherwise pass unseen.
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -C ${LIBRARY} OUTPUT_VARIABLE _out RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
if(NOT _out MATCHES "OrvelVudEVIExpert::OrvelVudEVIExpert::")
  message(FATAL_ERROR "no symbol table to check in ${LIBRARY}")
endif()
string(REPLACE "\n" ";" _lines "${_out}")
set(_found)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "FakeExpert|FakeFault|qvfake_|fakeexpert")
    list(APPEND _found "${_line}")
  endif()
endforeach()
if(_found)
  list(JOIN _found "\n  " _text)
  message(FATAL_ERROR "test expert symbols in ${LIBRARY}:\n  ${_text}")
endif()
