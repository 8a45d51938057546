# Plays the treatment script headless and checks the scene changes of its trace: the title's
# hand-over to the spa, then exactly one hand-over, to the decoration view with a 1.0 s fade.
execute_process(
  COMMAND ${RUNNER} --headless --no-host --trace --script ${SCRIPT} --writable ${WORK}/writable
  WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(WRITE ${WORK}/trace.txt "${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "runner failed (${rc}): ${err}")
endif()
string(REGEX MATCHALL "replace [A-Za-z]+ [0-9.]+" changes "${out}")
set(want "replace MainScreen 0;replace HandSpa 0.5;replace MainView 1")
if(NOT changes STREQUAL want)
  message(FATAL_ERROR "scene changes: '${changes}', want '${want}' (trace in ${WORK}/trace.txt)")
endif()
