// logicc host unit: the newer family's commands vesk-pdt and vesk-ext
// (evesk_command.h): the command line and the files it names are the
// host's; the description is read by the library's reader
// (text/evesk_description.h: the description's form is told there) and
// the block compiled by the library's interface on parsed input
// (vesk/run/evesk_run.h).
// Layer: host (logic_compiler/host).
#include "host/evesk_command.h"

#include <exception>
#include <string>
#include <vector>

#include "base/ebin_readresult.h"
#include "text/evesk_description.h"
#include "text/evesk_inputlimits.h"

namespace {

namespace vesk = logic_compiler::vesk;

std::string Usage() {
  return "usage: logicc vesk-pdt [-o DIR] BLOCK.txt [BLOCK.il]\n"
         "       logicc vesk-ext [-o DIR] BLOCK.txt IMAGE\n";
}

// The command and its inputs: the command's name, one or two inputs (two
// for vesk-ext), and the limits of a read file, which hold for bytes handed
// over as well.
bool CheckCommandInputs(const std::string& command, const std::vector<VeskCommandInput>& inputs,
                        std::string& err) {
  const bool ext = command == "vesk-ext";
  if ((!ext && command != "vesk-pdt") || inputs.empty() || inputs.size() > 2 ||
      (ext && inputs.size() != 2)) {
    err += Usage();
    return false;
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::size_t limit = ext && i == 1 ? kVeskMaxImageBytes : kVeskMaxTextBytes;
    if (inputs[i].bytes.size() > limit) {
      err += inputs[i].path + ": error: larger than " + std::to_string(limit) + " bytes\n";
      return false;
    }
  }
  return true;
}

// The description read, or its refusal told in err (false).
bool ReadDescription(const VeskCommandInput& input, vesk::BlockDescription& desc,
                     std::string& err) {
  const logic_compiler::ReadResult read = vesk::ReadBlockDescription(input.bytes, desc);
  if (!read.Ok()) err += vesk::DescriptionRefusal(input.path, read.line, read.number, read.inserts);
  return read.Ok();
}

}  // namespace

int VeskCommand(int argc, const char* const* argv, std::string& out, std::string& err) {
  try {
    if (argc < 1) {
      err += Usage();
      return 2;
    }
    const std::string command = argv[0];
    const bool ext = command == "vesk-ext";
    if (!ext && command != "vesk-pdt") {
      err += Usage();
      return 2;
    }
    std::string outDir;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      if (a == "-o" && i + 1 < argc)
        outDir = argv[++i];
      else
        files.push_back(a);
    }
    // vesk-pdt takes the block's IL (text form) as an optional second file.
    if (files.size() != (ext ? 2u : 1u) && (ext || files.size() != 2u)) {
      err += Usage();
      return 2;
    }
    std::vector<VeskCommandInput> inputs(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      inputs[i].path = files[i];
      const std::size_t limit = ext && i == 1 ? kVeskMaxImageBytes : kVeskMaxTextBytes;
      if (!logic_compiler::vesk::ReadWholeFile(files[i], limit, inputs[i].bytes, err)) return 2;
    }
    return VeskCommandOnInputs(command, outDir, inputs, out, err);
  } catch (const std::exception& e) {
    // A failure of the run, not a mistake of its inputs.
    err += std::string("logicc: error: internal failure: ") + e.what() + "\n";
    return 2;
  }
}

int VeskCommandOnInputs(const std::string& command, const std::string& outDir,
                        const std::vector<VeskCommandInput>& inputs, std::string& out,
                        std::string& err, bool processEnds) {
  try {
    const bool ext = command == "vesk-ext";
    if (!CheckCommandInputs(command, inputs, err)) return 2;
    vesk::BlockDescription desc;
    if (!ReadDescription(inputs[0], desc, err)) return 2;
    vesk::VeskSources sources;
    sources.descriptionPath = inputs[0].path;
    if (inputs.size() == 2) (ext ? sources.image : sources.il) = &inputs[1];
    return vesk::CompileDescribedBlock(desc, sources, {outDir, processEnds}, out, err);
  } catch (const std::exception& e) {
    // A failure of the run, not a mistake of its inputs.
    err += std::string("logicc: error: internal failure: ") + e.what() + "\n";
    return 2;
  }
}

int VeskDescribedLadder(const VeskCommandInput& description, const VeskLadderDrawing& draw,
                        std::string& err) {
  try {
    vesk::BlockDescription desc;
    if (!ReadDescription(description, desc, err)) return 1;
    return vesk::DescribedLadder(desc, description.path, draw, err);
  } catch (const std::exception& e) {
    err += std::string("logicc: error: internal failure: ") + e.what() + "\n";
    return 2;
  }
}
