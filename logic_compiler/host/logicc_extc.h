// logicc (host): the commands of the external C block, the single-rung
// recompile and the project archive checksum field (logicc_extc.cpp).
#pragma once

// True for "compile-c", "rung" and "zipsum".
bool IsExtcCommand(const char* command);
// argv[0] is the command word; returns the exit status (0 done, 1 refused
// by the library, 2 usage or unreadable input).
int LogiccExtcCommand(int argc, char** argv);
