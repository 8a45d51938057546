// The `nailspa` runner: plays the application in a window or headless, driven by the user, a
// script, or both; prints the trace; records input; takes shots and dumps.
//
// Exit status: 0 when the script ran to its end, the game ended itself or the window was
// closed; 2 for a bad option or script line; 1 for any other failure.
#pragma once

namespace runner {

int runMain(int argc, char** argv);

} // namespace runner
