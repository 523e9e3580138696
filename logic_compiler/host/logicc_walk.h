// logicc (host): the "walk" command: builds a ladder block's matrix from the
// readable text form through the matrix walker and lists what the walker
// sees: rung geometry, the proxy of every cell and the rung traces.
#pragma once

// args are the words after "walk": LADDER.txt. Returns the exit status
// (0 walked, 1 refused, 2 usage).
int LogiccWalkCommand(int argc, char** argv);
