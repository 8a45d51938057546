# Writes OUT: the demo script DEMO with `capture FRAMES/NAME` commands after the shots named
# here, so that the benchmark replays the frames the demo shows. A shot that is no longer in the
# demo is reported (its frame is then missing from the benchmark) instead of failing the build.
#   cmake -DDEMO=tools/demo.script -DOUT=capture.script -DFRAMES=build/frames -P capture_frames.cmake
file(READ ${DEMO} script)

function(capture_after shot name)
  string(FIND "${script}" "\nshot ${shot}\n" at)
  if(at EQUAL -1)
    message(WARNING "demo.script has no 'shot ${shot}': frame ${name} is not captured")
    return()
  endif()
  string(JOIN "" before ${ARGN})
  string(REPLACE "\nshot ${shot}\n" "\nshot ${shot}\n${before}capture ${FRAMES}/${name}\n"
         script "${script}")
  set(script "${script}" PARENT_SCOPE)
endfunction()

capture_after(06c_spa_lather.png spa_lather)
capture_after(06k_spa_finale.png spa_finale)
# With the three decorations placed: back to the first strip page, the third nail art on, then
# a new background, whose cut-out render runs for the next second.
capture_after(07f_deco_decorations.png decoration
  "tap 40 48\nwait 0.6\ntap 611 51\nwait 0.6\ntap 311 187\nwait 0.6\ntap 161 51\nwait 0.6\n"
  "tap 161 187\nwait 0.3\n")

file(WRITE ${OUT} "${script}")
