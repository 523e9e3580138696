// logicc (host): the "matrix" command: builds a ladder block from a text
// description through the matrix test harness and saves it.
#pragma once

// args are the words after "matrix": INPUT.txt OUTPUT.blk [BLOCK-NAME].
// Prints what was built (or why not) and returns the exit status (0 built,
// 1 failed, 2 usage).
int LogiccMatrixCommand(int argc, char** argv);
