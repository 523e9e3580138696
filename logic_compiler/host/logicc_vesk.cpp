// logicc host: the newer family's commands. The main host (logicc.cpp)
// hands every argument after the program name here when IsVeskCommand
// accepts the first one:
//   logicc vesk-pdt [-o DIR] BLOCK.txt [BLOCK.il]
//                                               .pdt, .lnk and .fix of a block
//                                               (of an ST block: with its IL)
//   logicc vesk-ext [-o DIR] BLOCK.txt IMAGE    .ext of an external C block
// The files go to DIR/logic/LDPROG1/<name>/ (a downloadable block to
// DIR/_MAIN/); DIR defaults to the description's folder.
#include "logicc_vesk.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "vesk/evesk_compiler.h"

bool IsVeskCommand(const char* name) {
  return name && (std::strcmp(name, "vesk-pdt") == 0 || std::strcmp(name, "vesk-ext") == 0);
}

int LogiccVeskMain(int argc, char** argv) {
  std::string out, err;
  const int code = VeskCommand(argc, argv, out, err);
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  return code;
}
