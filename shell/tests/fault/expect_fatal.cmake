# Runs PROGRAM without a display and checks that it ends with status 101 and that its standard error
# holds EXPECTED as a line.
set(ENV{DISPLAY} "")
set(ENV{WAYLAND_DISPLAY} "")
execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE status ERROR_VARIABLE stderr OUTPUT_VARIABLE stdout
                TIMEOUT 60)
if(NOT status EQUAL 101)
  message(FATAL_ERROR "expected exit status 101, got '${status}'; stderr:\n${stderr}")
endif()
string(FIND "${stderr}" "${EXPECTED}\n" found)
if(found EQUAL -1)
  message(FATAL_ERROR "expected the line '${EXPECTED}' on stderr, got:\n${stderr}")
endif()
message(STATUS "exit status 101 with: ${EXPECTED}")
