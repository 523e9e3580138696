// logic_compiler (library): the newer family's command-line road, for the
// logicc host: reads a block description (and an external C image), builds
// the block in a project of the stand-in document model with the stand-in
// host services, and writes the block's files with EVesk_Compiler. It runs
// inside the library because the stand-ins keep their state per module:
// the host hands over text and file names only.
//
// Block description: UTF-8 text, one item per line, '#' starts a comment.
//   name NAME                 block name (required)
//   type N                    block type (1 ladder, 3 external C, 8, 9)
//   subtype N                 0 plain, 1 parameterized, 2 function block
//   downloadable 0|1
//   callword N                0..65535
//   sizelimit 0|1             hold the .ext package to its size limit
//   input NAME TYPE LENGTH [KIND [TYPENAME]]    a parameter's input side
//   output NAME TYPE LENGTH [TYPENAME]          a parameter's output side
//   param IN OUT TYPE LENGTH                    both sides, one type
//   matrix FILE               a ladder block's rungs in the matrix text form
//                             (data/matrixtext.h); FILE relative to the
//                             description's folder
// A ladder block (type 1) is compiled from its matrix; without one it is
// a block with no rungs (its start and end byte). A structured-text block
// (type 8 or 9) is compiled from its IL text; an external C block (type 3)
// by vesk-ext. Any other pairing is refused.
// TYPE is the parameter type of the document model (0..12), KIND the input
// passing kind (0..4), TYPENAME the type name (type 10) or GUID (type 12).
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/ebin_library.h"
#include "data/blockdoc.h"
#include "data/builder.h"
#include "data/matrixtext.h"
#include "tolv/tolvhost.h"
#include "tolvhelpers/tolvhelpers.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"

namespace {

// Input limits of the command line road.
constexpr std::size_t kMaxDescriptionBytes = 1 << 20;  // a description is a few lines
constexpr std::size_t kMaxLineBytes = 4096;
constexpr int kMaxParameters = 1024;               // far above the block format's 64
constexpr std::size_t kMaxImageBytes = 16u << 20;  // ten times the package limit and more

struct ParamLine {
  std::string input, output, typeName;
  int inputType = 0, outputType = 0, length = 0, kind = 0;
};

struct BlockDescription {
  std::string name;
  std::string matrix;
  int type = 1, subType = 0, downloadable = 0, callWord = 0, sizeLimit = 0;
  std::vector<ParamLine> params;
};

bool ReadWhole(const std::string& path, std::size_t limit, std::string& bytes, std::string& err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err += "cannot open " + path + "\n";
    return false;
  }
  bytes.clear();
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > limit) {
      err += path + ": too large (limit is " + std::to_string(limit) + " bytes)\n";
      return false;
    }
  }
  return true;
}

bool Number(const std::string& word, long low, long high, int& out) {
  if (word.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(word.c_str(), &end, 0);
  if (errno || *end || v < low || v > high) return false;
  out = static_cast<int>(v);
  return true;
}

bool ParseDescription(const std::string& text, const std::string& path, BlockDescription& desc,
                      std::string& err) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& what) {
    err += path + ":" + std::to_string(number) + ": " + what + "\n";
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    if (line.size() > kMaxLineBytes)
      return fail("line too long (limit is " + std::to_string(kMaxLineBytes) + ")");
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    const std::string& key = w[0];
    auto value = [&](long low, long high, int& out) {
      return w.size() == 2 && Number(w[1], low, high, out) ? true
                                                           : fail("expected: " + key + " <number>");
    };
    if (key == "name") {
      if (w.size() != 2) return fail("expected: name <block name>");
      // The name becomes a folder and file name under the output folder:
      // no separator and no dot folder may take the files elsewhere.
      if (w[1].find_first_of("/\\") != std::string::npos || w[1] == "." || w[1] == "..")
        return fail("a block name holds no path");
      desc.name = w[1];
    } else if (key == "matrix") {
      if (w.size() != 2) return fail("expected: matrix <file>");
      desc.matrix = w[1];
    } else if (key == "type") {
      if (!value(0, 255, desc.type)) return false;
    } else if (key == "subtype") {
      if (!value(0, 2, desc.subType)) return false;
    } else if (key == "downloadable") {
      if (!value(0, 1, desc.downloadable)) return false;
    } else if (key == "callword") {
      if (!value(0, 65535, desc.callWord)) return false;
    } else if (key == "sizelimit") {
      if (!value(0, 1, desc.sizeLimit)) return false;
    } else if (key == "input" || key == "output" || key == "param") {
      if (static_cast<int>(desc.params.size()) >= kMaxParameters)
        return fail("too many parameters (limit is " + std::to_string(kMaxParameters) + ")");
      ParamLine p;
      int type = 0;
      bool ok;
      if (key == "input") {
        ok = (w.size() >= 4 && w.size() <= 6) && Number(w[2], 0, 255, type) &&
             Number(w[3], -32768, 32767, p.length) &&
             (w.size() < 5 || Number(w[4], 0, 255, p.kind));
        if (ok) {
          p.input = w[1];
          p.inputType = type;
          if (w.size() == 6) p.typeName = w[5];
        }
      } else if (key == "output") {
        ok = (w.size() == 4 || w.size() == 5) && Number(w[2], 0, 255, type) &&
             Number(w[3], -32768, 32767, p.length);
        if (ok) {
          p.output = w[1];
          p.outputType = type;
          if (w.size() == 5) p.typeName = w[4];
        }
      } else {
        ok = w.size() == 5 && Number(w[3], 0, 255, type) && Number(w[4], -32768, 32767, p.length);
        if (ok) {
          p.input = w[1];
          p.output = w[2];
          p.inputType = p.outputType = type;
        }
      }
      if (!ok) return fail("malformed " + key + " line");
      desc.params.push_back(p);
    } else {
      return fail("unknown item '" + key + "'");
    }
  }
  if (desc.name.empty()) {
    number = 0;
    return fail("no block name");
  }
  return true;
}

// The stand-in host of one command: host services, document and target,
// installed for the library's load and taken down again.
class CommandHost {
 public:
  CommandHost() {
    services_ = tolv::HostServices::Create();
    document_ = tolv::Document::Create();
    target_ = tolv::Target::Create();
    logic_compiler::ProcessDetach();
    tolv::RegisterHostServicesClass(services_);
    logic_compiler::ProcessAttach(logic_compiler::LibraryPath());
    TolvFldMgrHelper::SetTolvDocument(document_);
    TolvFldMgrHelper::SetTargetExtension(target_);
  }
  ~CommandHost() {
    TolvFldMgrHelper::SetTolvDocument(nullptr);
    TolvFldMgrHelper::SetTargetExtension(nullptr);
    logic_compiler::ProcessDetach();
    tolv::RegisterHostServicesClass(nullptr);
    logic_compiler::ProcessAttach(logic_compiler::LibraryPath());
    target_->Release();
    document_->Release();
    services_->Release();
  }
  CommandHost(const CommandHost&) = delete;
  CommandHost& operator=(const CommandHost&) = delete;
  tolv::HostServices* services_;
  tolv::Document* document_;
  tolv::Target* target_;
};

void Fill(EBlockDoc* block, const BlockDescription& desc) {
  EBlockHeader* header = block->GetHeader();
  header->Basic()->SetBlockType(desc.type);
  header->Basic()->SetBlockSubType(desc.subType);
  header->Basic()->SetSizeLimitFlag(desc.sizeLimit ? 1 : 0);
  if (desc.params.empty()) return;
  EBlockParmArray* array = header->CreateParms()->GetParmArray();
  for (const auto& p : desc.params) {
    auto* parm = new EBlockParmType(p.input.c_str(), p.output.c_str());
    parm->inputType = static_cast<BYTE>(p.inputType);
    parm->outputType = static_cast<BYTE>(p.outputType);
    parm->inputLength = parm->outputLength = static_cast<short>(p.length);
    parm->inputPassingKind = static_cast<BYTE>(p.kind);
    parm->typeName = p.typeName.c_str();
    parm->inputExtraTypeGUID = parm->outputExtraTypeGUID = p.typeName.c_str();
    array->Add(parm);
  }
}

std::string Usage() {
  return "usage: logicc vesk-pdt [-o DIR] BLOCK.txt [BLOCK.il]\n"
         "       logicc vesk-ext [-o DIR] BLOCK.txt IMAGE\n";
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
    std::string text;
    BlockDescription desc;
    if (!ReadWhole(files[0], kMaxDescriptionBytes, text, err) ||
        !ParseDescription(text, files[0], desc, err))
      return 2;
    // Each block type has one road.
    const bool ladder = desc.type == VESK_BLOCK_LADDER;
    if (!ext && desc.type == VESK_BLOCK_EXTERNAL_C) {
      err += files[0] + ": an external C block (type 3) is built with vesk-ext\n";
      return 2;
    }
    if (!ext && ladder && files.size() == 2) {
      err += files[0] + ": a ladder block (type 1) is compiled from its matrix, not from IL text\n";
      return 2;
    }
    if (!desc.matrix.empty() && (ext || !ladder)) {
      err += files[0] + ": only a ladder block (type 1) has a matrix\n";
      return 2;
    }
    std::string image, il, ladderText;
    if (ext && !ReadWhole(files[1], kMaxImageBytes, image, err)) return 2;
    if (!desc.matrix.empty()) {
      std::string path = desc.matrix;
      if (path[0] != '/') {
        auto slash = files[0].find_last_of('/');
        if (slash != std::string::npos) path = files[0].substr(0, slash + 1) + path;
      }
      if (!ReadWhole(path, data::kMaxMatrixTextBytes, ladderText, err)) return 2;
    }
    if (!ext && files.size() == 2 && !ReadWhole(files[1], kMaxDescriptionBytes, il, err)) return 2;
    if (outDir.empty()) {
      auto slash = files[0].find_last_of('/');
      outDir = slash == std::string::npos ? "." : files[0].substr(0, slash);
    }

    CommandHost host;
    data::Project project(outDir.c_str());
    EBlockDoc* block =
        project.AddBlock(desc.name.c_str(), ext ? BLOCK_EXTERNAL_C : BLOCK_LD, false);
    Fill(block, desc);
    if (!il.empty() && !EVesk_Compiler::ReadILListText(il, files[1], block, err)) return 2;
    if (ladder && !ext) {
      block->LadderText()->m_text = ladderText.c_str();
      block->LadderText()->m_pVarDecDoc = &project.VarDec();
      block->LadderText()->m_hasLadder = !desc.matrix.empty();
    }
    if (ext) {
      EBYTESTREAM s{reinterpret_cast<const BYTE*>(image.data()), static_cast<DWORD>(image.size())};
      block->GetHeader()->C()->InitStream(&s);
    }
    tagBuildCoordinatorVeskStruct coordinator;
    coordinator.pBlockDoc = block;
    coordinator.pBlockIndexer = &project.BlockIndexer();
    coordinator.pControlTextIndexer = &project.ControlTextIndexer();
    coordinator.pFolderDoc = &project.Folder();
    coordinator.pVarDecDoc = &project.VarDec();
    coordinator.blockName = desc.name.c_str();
    coordinator.blockPath = (outDir + "/" + desc.name + ".blk").c_str();
    coordinator.callWord = static_cast<std::uint16_t>(desc.callWord);
    coordinator.downloadable = desc.downloadable != 0;

    bool ok = false;
    unsigned long crc = 0;
    {
      EVesk_Compiler compiler(&coordinator);
      compiler.Initialize(false);
      if (ext) {
        ok = compiler.ProcessExternalCBlock(crc);
      } else if (ladder) {
        bool compiled = true, written = true;
        unsigned short unused = 0;
        compiler.CheckAndCompileLogicBlock(compiled, written, 0, nullptr, unused);
        ok = compiled && written;
        short l = 0, p = 0;
        unsigned long size = 0;
        if (ok) compiler.GetDetails(l, p, crc, size, false);
      } else {
        bool started = false;
        compiler.CheckAndCompileSTBlock(started, ok);
        short l = 0, p = 0;
        unsigned long size = 0;
        if (ok) compiler.GetDetails(l, p, crc, size, false);
      }
    }
    for (const auto& line : host.services_->AllLines()) out += line + "\n";
    for (const auto& f : host.target_->features)
      out += "feature " + std::to_string(f.feature) + " (" + f.context + ")\n";
    for (const auto& e : host.services_->errors)
      err += "error " + std::to_string(e.code) + ": " + e.message +
             (e.context.empty() ? "" : " [" + e.context + "]") + "\n";
    if (ok) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "crc 0x%08lX\n", crc);
      out += buffer;
    }
    return ok && coordinator.errorCount == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    err += std::string("logicc: ") + e.what() + "\n";
    return 1;
  }
}
