# Writes OUT: the demo script DEMO with `capture FRAMES/NAME` commands after the shots named
# here, so that the benchmark replays the frames the demo shows. A shot that is no longer in the
# demo is reported (its frame is then missing from the benchmark) instead of failing the build.
#   cmake -DDEMO=tools/demo.script -DOUT=capture.script -DFRAMES=build/frames -P capture_frames.cmake
file(READ ${DEMO} script)

# After `shot SHOT`: the commands given (each ending in a newline), where CAPTURE:NAME stands
# for `capture FRAMES/NAME`.
function(after_shot shot)
  string(FIND "${script}" "\nshot ${shot}\n" at)
  if(at EQUAL -1)
    message(WARNING "demo.script has no 'shot ${shot}': its frames are not captured")
    return()
  endif()
  string(JOIN "" commands ${ARGN})
  string(REGEX REPLACE "CAPTURE:([a-z_]+)" "capture ${FRAMES}/\\1" commands "${commands}")
  string(REPLACE "\nshot ${shot}\n" "\nshot ${shot}\n${commands}" script "${script}")
  set(script "${script}" PARENT_SCOPE)
endfunction()

after_shot(06c_spa_lather.png "CAPTURE:spa_lather\n")
after_shot(06k_spa_finale.png "CAPTURE:spa_finale\n")
after_shot(07i_zoom_06_three_stikers.png "CAPTURE:zoom_stickers\n")
# Back in the view after the editor, with the three decorations placed: the first strip page, the
# third nail art on, then a new background, whose cut-out render runs for the next second: once
# during the background's tap bounce (0.5 s, every layer scaled), once after it.
after_shot(07i_zoom_12_back_key.png
  "wait 3\ntap 40 48\nwait 0.6\ntap 611 51\nwait 0.6\ntap 311 187\nwait 0.6\ntap 161 51\n"
  "wait 0.6\ntap 161 187\nwait 0.3\nshot decoration.png\nCAPTURE:decoration\nwait 0.4\n"
  "CAPTURE:decoration_settled\n")

file(WRITE ${OUT} "${script}")
