// The newer family's compile of a described block, for a program of the
// installed library: it reads a block description with
// text/evesk_description.h (ReadBlockDescription), then hands the
// description read, with the block's IL text or C image, to
// CompileDescribedBlock, which writes the block's files (.pdt, .lnk, .fix;
// .ext for an external C block). logicc's vesk-pdt and vesk-ext do the same
// from their command line (host/evesk_command.h).
// Layer: library (logic_compiler), vesk/run/. Installed.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/ebin_export.h"
#include "text/evesk_description.h"

class GMatrix;
class EVarDecDoc;

namespace logic_compiler::vesk {

// An input the caller has read: the name its messages give, and its bytes.
struct VeskInput {
  std::string path, bytes;
};

// What the block is compiled from besides its description.
struct VeskSources {
  // The description's path: its messages name it, and its folder places
  // the matrix file the description names.
  std::string descriptionPath;
  // An ST block's IL text (null: none); an external C block's image (null:
  // the block is no external C block, and the road is the .pdt one).
  const VeskInput* il = nullptr;
  const VeskInput* image = nullptr;
};

struct VeskOptions {
  std::string outDir;  // "" for the description's folder
  // The caller's process ends right after the compile, so the block's
  // documents go with it rather than being freed item by item (under the
  // address sanitizer they are freed all the same).
  bool processEnds = false;
};

// Compiles the described block: with an image, its .ext package; else its
// block file, link and fix-up files. Report lines go to out, errors to err
// in the diagnostic form. Returns 0 written, 1 the block failed, 2 an input
// refused (a block whose road is another, an IL text or image too large, a
// matrix file that cannot be read, IL text refused). Nothing is read again
// but the matrix file the description names.
EBIN_EXPORT int CompileDescribedBlock(const BlockDescription& desc, const VeskSources& sources,
                                      const VeskOptions& options, std::string& out,
                                      std::string& err);

// The ladder of a described block as the compile reads it, for a drawing:
// the description's declarations made, and its matrix text read with them
// (members and elements of its parameters and variables by name). draw is
// handed the block's name, the matrix, the declarations, and the matrix
// file's path and text (the places of its cells); its result is returned.
// A description with no rungs or a matrix text refused is said in err in
// the diagnostic form, and 1 returned (2 for a file that cannot be read).
using VeskLadderDrawing =
    std::function<int(const std::string& name, const GMatrix& matrix, const EVarDecDoc* vars,
                      const std::string& matrixPath, std::string_view matrixText)>;
EBIN_EXPORT int DescribedLadder(const BlockDescription& desc, const std::string& descriptionPath,
                                const VeskLadderDrawing& draw, std::string& err);

}  // namespace logic_compiler::vesk
