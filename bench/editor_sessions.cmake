# Writes OUT: a script that opens the zoom editor SESSIONS times from the decoration view, each
# time on the next nail (all ten in turn), paints a short stroke that moves with the session (so
# no two nails hold the same design), adds a sticker and closes the editor with the hand button.
# The memory benchmark plays it to see what the editor and the nail store hold over a long game.
#   cmake -DOUT=sessions.script -DSESSIONS=200 -P editor_sessions.cmake
# Points are as seen on the 768 x 1024 screen (README, "Scripts"); the view is squashed to 0.8
# about y = 512, and the editor lies in it.
set(nail_x 40 142 203 267 352 728 627 566 502 417)
set(nail_y 677 737 758 724 553 677 737 758 724 554)
set(script "# The zoom editor opened and closed ${SESSIONS} times (bench/editor_sessions.cmake).\n")
# Title, the spa, then the decoration view (as tests/zoom/e2e/editor.script).
string(APPEND script "wait 4.5\ntap 377 524\nwait 3.5\ntap 708 898\nwait 3.5\n")
math(EXPR last "${SESSIONS} - 1")
foreach(i RANGE ${last})
  math(EXPR n "${i} % 10")
  list(GET nail_x ${n} x)
  list(GET nail_y ${n} y)
  math(EXPR sx "250 + (${i} * 7) % 60")
  math(EXPR sy "600 + (${i} * 11) % 80")
  math(EXPR ex "${sx} + 80")
  string(APPEND script
    "# session ${i}: nail ${n}\ntap ${x} ${y}\nwait 0.6\n"
    "tap 158 48\nwait 0.6\ndrag ${sx} ${sy} ${ex} ${sy} 0.2\n"
    "tap 608 48\nwait 0.6\ntap 155 182\nwait 0.6\n"
    "tap 80 842\nwait 1.2\n")
endforeach()
file(WRITE ${OUT} "${script}")
