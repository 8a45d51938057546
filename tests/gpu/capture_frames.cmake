# Captures the replay benchmark's frames for the GPU tests: the demo script with the capture
# commands of CAPTURE (bench/capture_frames.cmake) played headless by RUNNER into FRAMES.
#   cmake -DRUNNER=nailspa -DDEMO=tools/demo.script -DCAPTURE=bench/capture_frames.cmake
#         -DFRAMES=dir -P capture_frames.cmake
file(REMOVE_RECURSE ${FRAMES})
file(MAKE_DIRECTORY ${FRAMES}/shots)
execute_process(COMMAND ${CMAKE_COMMAND} -DDEMO=${DEMO} -DOUT=${FRAMES}/capture.script
                        -DFRAMES=${FRAMES} -P ${CAPTURE}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not write the capture script (${status})")
endif()
execute_process(COMMAND ${RUNNER} --headless --no-host --script ${FRAMES}/capture.script
                        --writable ${FRAMES}/writable
                WORKING_DIRECTORY ${FRAMES}/shots
                OUTPUT_FILE ${FRAMES}/run.log ERROR_FILE ${FRAMES}/run.err
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(READ ${FRAMES}/run.err err)
  message(FATAL_ERROR "the demo did not play to its end (${status}): ${err}")
endif()
