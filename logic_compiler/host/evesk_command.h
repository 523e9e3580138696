// logicc host unit: the entry points of the newer family's command-line
// road (defined in evesk_compiler_cli.cpp). The shared library carries the
// unit too and installs this header, so that a program of the installed
// library can compile a described block.
// Layer: host (logic_compiler/host).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ebin_export.h"

class GMatrix;
class EVarDecDoc;

// The newer family's command-line road (the logicc host's commands),
// defined by the host's unit host/evesk_compiler_cli.cpp, which the shared
// library carries as well so that a program of the installed library can
// compile a described block: argv[0] is "vesk-pdt" (block description and, for an ST block, its IL
// text -> .pdt, .lnk, .fix) or
// "vesk-ext" (block description and C image -> .ext), then the command's
// arguments (see there). Report lines go to out, errors to
// err. Returns the exit code: 0 written, 1 the block failed, 2 bad usage or
// input.
EBIN_EXPORT int VeskCommand(int argc, const char* const* argv, std::string& out, std::string& err);
// The same command on inputs the caller has read once: the description
// first, then the IL text or C image, each with the name its messages
// give (the description's folder also places its matrix file). Nothing of
// these is read again, so a pipe or FIFO serves as well as a file.
// processEnds: the caller's process ends right after its last command, so
// the block's documents go with it rather than being freed item by item
// (under the address sanitizer they are freed all the same).
struct VeskCommandInput {
  std::string path, bytes;
};
EBIN_EXPORT int VeskCommandOnInputs(const std::string& command, const std::string& outDir,
                                    const std::vector<VeskCommandInput>& inputs, std::string& out,
                                    std::string& err, bool processEnds = false);

// The ladder of a block description as the compile would read it, for a
// drawing: the description read as vesk-pdt reads it, its declarations
// made, and its matrix text read with them (members and elements of its
// parameters and variables by name). draw is handed the block's name, the
// matrix, the declarations, and the matrix file's path and text (the
// places of its cells); its result is returned. A description or matrix
// text refused is said in err in the diagnostic form, and 1 returned (2
// for a file that cannot be read).
using VeskLadderDrawing =
    std::function<int(const std::string& name, const GMatrix& matrix, const EVarDecDoc* vars,
                      const std::string& matrixPath, std::string_view matrixText)>;
EBIN_EXPORT int VeskDescribedLadder(const VeskCommandInput& description,
                                    const VeskLadderDrawing& draw, std::string& err);
