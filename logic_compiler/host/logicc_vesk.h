// logicc host: the newer family's commands, for the main host's dispatch.
#pragma once

// True when name is one of the newer family's commands.
bool IsVeskCommand(const char* name);
// Runs the command argv[0] with its arguments; prints its report and
// errors; returns the process exit code (0 written, 1 failed, 2 usage).
int LogiccVeskMain(int argc, char** argv);
