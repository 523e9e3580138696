// logicc host unit: the newer family's commands vesk-pdt and vesk-ext
// (evesk_command.cpp): their command line, the files they read, and the
// description read with text/evesk_description.h and compiled with
// vesk/run/evesk_run.h, the library's interface on parsed input. The fuzz
// targets and the tests run the commands through it too.
// Layer: host (logic_compiler/host).
#pragma once

#include <string>
#include <vector>

#include "vesk/run/evesk_run.h"

// The newer family's command-line road (the logicc host's commands):
// argv[0] is "vesk-pdt" (block description and, for an ST block, its IL
// text -> .pdt, .lnk, .fix) or "vesk-ext" (block description and C image
// -> .ext), then the command's arguments (see there). Report lines go to
// out, errors to err. Returns the exit code: 0 written, 1 the block failed,
// 2 bad usage or input.
int VeskCommand(int argc, const char* const* argv, std::string& out, std::string& err);
// The same command on inputs the caller has read once: the description
// first, then the IL text or C image, each with the name its messages
// give (the description's folder also places its matrix file). Nothing of
// these is read again, so a pipe or FIFO serves as well as a file.
// processEnds: the caller's process ends right after its last command, so
// the block's documents go with it rather than being freed item by item
// (under the address sanitizer they are freed all the same).
using VeskCommandInput = logic_compiler::vesk::VeskInput;
int VeskCommandOnInputs(const std::string& command, const std::string& outDir,
                        const std::vector<VeskCommandInput>& inputs, std::string& out,
                        std::string& err, bool processEnds = false);

// The ladder of a block description as the compile would read it, for a
// drawing: the description read as vesk-pdt reads it, then
// logic_compiler::vesk::DescribedLadder (vesk/run/evesk_run.h). A
// description refused is said in err in the diagnostic form, and 1
// returned.
using logic_compiler::vesk::VeskLadderDrawing;
int VeskDescribedLadder(const VeskCommandInput& description, const VeskLadderDrawing& draw,
                        std::string& err);
