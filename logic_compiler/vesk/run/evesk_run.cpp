// The newer family's compile of a described block (evesk_run.h): builds
// the block a description read by text/evesk_description.h describes in a
// project of the stand-in document model with the stand-in host services,
// reads its IL text or takes its C image, and writes the block's files
// with EVesk_Compiler. The stand-ins keep their state per module, so the
// compile runs in the module that holds the library (logicc, the shared
// library, the fuzz targets and the tests). A description names its
// parameters, variables, types and called blocks (evesk_description.h);
// the host's answers below (DeclareParameters, AnswerMembers) resolve a
// member chain of a structured parameter; an element or member of a
// variable in a ladder cell is read as the IL reads it
// (ResolveLadderOperand).
// Layer: library (logic_compiler), vesk/run/.
#include "vesk/run/evesk_run.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/ebin_library.h"
#include "base/ebin_readresult.h"
#include "data/blockdoc.h"
#include "data/builddata.h"
#include "data/builder.h"
#include "data/matrixtext.h"
#include "platform/pages.h"
#include "tolv/tolvhost.h"
#include "tolvhelpers/tolvhelpers.h"
#include "sorn/sorn_vesk.h"
#include "sorn/tolv_errors.h"
#include "text/evesk_inputlimits.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "text/evesk_iltext.h"
#include "sorn/hvariable_ref.h"

namespace {

using logic_compiler::vesk::BlockDescription;
using logic_compiler::vesk::ParamLine;
using logic_compiler::vesk::ParameterTypeName;
using logic_compiler::vesk::VarLine;
using logic_compiler::vesk::VeskInput;

using logic_compiler::vesk::DescriptionMatrixPath;
using logic_compiler::vesk::DescriptionNumber;
using logic_compiler::vesk::DescriptionRefusal;

// The stand-in host of one command: host services, document and target,
// put in place of the library's for the command and taken away again (the
// library's language module stays loaded).
class CommandHost {
 public:
  CommandHost() {
    services_ = tolv::HostServices::Create();
    document_ = tolv::Document::Create();
    target_ = tolv::Target::Create();
    tolv::RegisterHostServicesClass(services_);
    logic_compiler::RenewHostServices();
    TolvFldMgrHelper::SetTolvDocument(document_);
    TolvFldMgrHelper::SetTargetExtension(target_);
  }
  ~CommandHost() {
    TolvFldMgrHelper::SetTolvDocument(nullptr);
    TolvFldMgrHelper::SetTargetExtension(nullptr);
    tolv::RegisterHostServicesClass(nullptr);
    logic_compiler::RenewHostServices();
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

// The data type the host gives a member or parameter of an IL text type
// (DT_STRUCTURE for a structure, DT_NONE for an unknown type).
std::int32_t MemberDataType(const std::string& type, const BlockDescription& desc) {
  if (const auto* t = logic_compiler::vesk::FindILTextType(type)) return t->dataType;
  return desc.il.structures.count(type) && !desc.fbTypes.count(type) ? DT_STRUCTURE : DT_NONE;
}

// What the host answers about the members of a structure type, which the
// member chains of a parameter resolve in: its instance proxy numbers the
// members in the order of their lines (kind 2); each member lies at its
// byte offset (and bit) of the structure's one byte segment (selector 9).
void AnswerMembers(tolv::Document* document, tolv::Declaration* declaration,
                   tolv::FBInstanceProxy* proxy, const std::string& name,
                   const logic_compiler::vesk::ILTextStructure& structure,
                   const BlockDescription& desc) {
  for (const auto& [member, m] : structure.members) {
    tolv::FBInstanceProxy::Member answer;
    answer.dataType = MemberDataType(m.type, desc);
    answer.name = member;
    answer.typeText = m.type;
    // Its elements, in the units of the block's element index (words of a
    // 4- or 8-byte member in a ladder block).
    answer.count = m.count * (desc.type == VESK_BLOCK_LADDER
                                  ? logic_compiler::vesk::LadderElementUnits(m.type)
                                  : 1);
    if (auto a = desc.memberAccess.find({name, member}); a != desc.memberAccess.end()) {
      // A private member: the host would open it (the private-access
      // query succeeds), as far as its member count allows.
      answer.isPublic = !a->second.isPrivate;
      answer.privateAccess = a->second.isPrivate;
      answer.direct = !a->second.notDirect;
      if (a->second.isPrivate) document->instanceCounts[{name, member}] = a->second.count;
      // The instruction-set library tells a private member by its type.
      sorn::SetPrivateMember(name.c_str(), member.c_str(), a->second.isPrivate);
      // A member not addressed directly may not take an output's value:
      // the proxy's member query answers so.
      if (a->second.notDirect) proxy->memberAnswers[member] = 1;
    }
    proxy->members[{2, m.id}] = answer;
    declaration->memberTypes[{2, m.id}] = m.type;
    document->parameterLocations[{name, member}] = {
        9, m.offset, static_cast<std::uint8_t>(m.type == "BOOL" ? 1u << m.bit : 0u)};
    document->memberOffsets[{name, member}] = {static_cast<std::int32_t>(8 * m.offset + m.bit),
                                               static_cast<std::int32_t>(m.offset)};
  }
}

// The block's own type, known to the host by the block's name: its
// instance proxy has the parameters, inputs (kind 0) passed by reference
// (pass-by 2) unless their passing kind is 3 or 4 (the same pass-by code),
// outputs (kind 1) by value in an instance whose layout this host does not
// know (so a member chain into an output is refused), with their types.
void DeclareParameters(tolv::Document* document, const BlockDescription& desc) {
  if (desc.params.empty()) return;
  tolv::FBInstanceProxy* proxy = tolv::FBInstanceProxy::Create(false, false);
  proxy->typeName = desc.name;
  tolv::Declaration* declaration = tolv::Declaration::Create();
  for (std::size_t i = 0; i < desc.params.size(); ++i) {
    const ParamLine& p = desc.params[i];
    const auto id = static_cast<std::uint16_t>(i);
    auto side = [&](std::uint8_t kind, const std::string& parameter, int type) {
      if (parameter.empty() || type == HOST_PARAM_NONE) return;
      const std::string typeName = ParameterTypeName(type, p.typeName, desc.il);
      tolv::FBInstanceProxy::Member answer;
      answer.dataType = MemberDataType(typeName, desc);
      answer.count = p.length;
      answer.name = parameter;
      answer.typeText = typeName;
      // An input passed by a symbol (kind 3) or as an instance of its
      // own (kind 4) says so; the others are passed by reference.
      answer.passBy = kind == 1                     ? 1
                      : p.kind == 3 || p.kind == 4 ? static_cast<std::uint8_t>(p.kind)
                                                   : 2;
      proxy->members[{kind, id}] = answer;
      if (!typeName.empty()) declaration->memberTypes[{kind, id}] = typeName;
    };
    side(0, p.input, p.inputType);
    side(1, p.output, p.outputType);
  }
  declaration->SetInstanceProxy(proxy);
  declaration->functionBlockAnswer = desc.subType == BLOCK_SUBTYPE_FUNCTION_BLOCK ? 0 : 1;
  document->AddDeclaration(desc.name, declaration);
  declaration->Release();
  proxy->Release();
}

// The variables into the project's declarations and what the host knows
// of them (symbolic places, structure sizes) into the document.
// The host's entry of a declared variable; count its elements, bytes
// its size in bytes.
HVariableEntry VariableEntry(const VarLine& v, const BlockDescription& desc, DWORD& count,
                             DWORD& bytes) {
  const logic_compiler::vesk::ILTextType* t = logic_compiler::vesk::FindILTextType(v.type);
  HVariableEntry e;
  e.m_name = v.name.c_str();
  e.m_scope = desc.name.c_str();
  e.m_area = v.area;
  e.m_offset = v.offset;
  e.m_kind = t && t->bytes == 0 ? PROXY_OP_BOOL : PROXY_OP_WORD;
  const DWORD one =
      t ? static_cast<DWORD>(t->bytes ? t->bytes : 1) : desc.il.structures.at(v.type).bytes;
  count = v.dimensions == 0   ? 1
          : v.dimensions == 1 ? v.first
                              : static_cast<DWORD>(v.first) * v.second;
  bytes = one * count;
  e.m_size = bytes;
  e.m_typeCode = t && t->bytes == 0 ? 1 : one >= 8 ? 5 : one >= 4 ? 4 : one == 1 ? 2 : 3;
  // The host's data type code: 0 a BOOL, 13 a BYTE, 14 a WORD, 18 a
  // DWORD (an indirect operand's pointer through %W is one), 24 an array,
  // 32 a structure or function-block instance (-1 the others).
  if (!t)
    e.m_dataTypeCode = HDT_BY_NAME;
  else if (v.dimensions)
    e.m_dataTypeCode = HDT_ARRAY;
  else
    e.m_dataTypeCode = t->bytes == 0      ? HDT_BOOL
                       : v.type == "BYTE" ? HDT_BYTE
                       : v.type == "WORD" ? HDT_WORD
                       : v.type == "DWORD" ? HDT_DWORD
                                          : HDT_NONE;
  // The declaration's kind code; a single value of a word kind has its
  // size in words.
  if (desc.fbTypes.count(v.type))
    e.m_varKind = kVarKindFunctionBlockInstance;
  else if (t && t->bytes == 0)
    e.m_varKind = kVarKindBool;
  else if (t && t->bytes == 8)
    e.m_varKind = kVarKindLongReal;
  else if (t && t->bytes == 4)
    e.m_varKind = v.type == "REAL" ? kVarKindReal : kVarKindDoubleWord;
  else
    e.m_varKind = kVarKindWord;
  if (e.m_varKind != kVarKindBool && v.dimensions == 0) e.m_size = (bytes + 1) / 2;
  if (!t) e.m_typeName = v.type.c_str();
  e.m_elementaryType = t && v.dimensions == 0 ? t->dataType : 0;
  e.m_elementType = t && v.dimensions != 0 ? t->dataType : 0;
  e.m_dimensionCount = v.dimensions;
  e.m_dimension1 = v.first;
  e.m_dimension2 = v.second;
  return e;
}

// The places the host gives symbolic variables, each area counted on from
// its first unit.
struct SymbolicPlaces {
  DWORD nextBit = 1, nextWord = 1, next4096 = 1, next8192 = 1;

  // Places the symbolic variable e (count elements, bytes in all) in the
  // document.
  void Place(tolv::Document* document, const VarLine& v, const HVariableEntry& e, DWORD count,
             DWORD bytes) {
    const logic_compiler::vesk::ILTextType* t = logic_compiler::vesk::FindILTextType(v.type);
    // A symbolic variable: the host places BOOLs bit by bit, the rest
    // word by word, and links them through the fix-up file.
    tolv::Document::SymbolPlace place;
    if (v.hostArea == MOX_SYM_4096) {
      place.area = MOX_SYM_4096;
      place.offset = next4096;
      next4096 += t && t->bytes == 0 ? count : 8 * bytes;
    } else if (v.hostArea == MOX_SYM_8192) {
      place.area = MOX_SYM_8192;
      place.offset = next8192;
      next8192 += (bytes + 1) / 2;
    } else if (e.m_kind == PROXY_OP_BOOL && count == 1) {
      place.area = MOX_SYM_40000000;
      place.offset = nextBit++;
    } else {
      place.area = MOX_SYM_80000000;
      place.offset = nextWord;
      nextWord += (bytes + 1) / 2;
    }
    document->symbolPlaces[static_cast<const char*>(e.GetNameWithLocalScope())] = place;
  }
};

// The host's symbol of variable e: an elementary one tells its bit size,
// one of a structure or function-block type answers its type.
void DeclareSymbol(tolv::HostServices* services, tolv::Document* document, const VarLine& v,
                   const HVariableEntry& e) {
  const logic_compiler::vesk::ILTextType* t = logic_compiler::vesk::FindILTextType(v.type);
  if (t) {
    // The host's symbol of an elementary variable tells its bit size.
    tolv::OperandSymbol* symbol =
        tolv::OperandSymbol::Create(static_cast<const char*>(e.GetNameWithLocalScope()));
    symbol->typeBits = t->bytes ? 8 * t->bytes : 1;
    // An array is known as one, with its bounds.
    symbol->isArray = v.dimensions != 0;
    if (v.dimensions) {
      symbol->end1 = v.first;
      symbol->end2 = v.dimensions == 2 ? v.second : 1;
    }
    services->AddSymbol(symbol);
    symbol->Release();
  } else {
    // A variable of a structure or function-block type: the host's
    // symbol answers its type, whose declaration gives the instance.
    const std::string scoped = static_cast<const char*>(e.GetNameWithLocalScope());
    tolv::OperandSymbol* symbol = tolv::OperandSymbol::Create(scoped);
    services->AddSymbol(symbol);
    symbol->Release();
    document->symbolTypes[scoped] = v.type;
  }
}

// The document's declaration of each type the description declares.
void DeclareTypes(tolv::Document* document, const BlockDescription& desc) {
  // The private members are those of this description alone.
  sorn::ClearPrivateMembers();
  for (const auto& [name, structure] : desc.il.structures) {
    document->structureSizes[name] = {0, structure.bytes};
    // The host sizes a structure's instance as it sizes the structure:
    // no bits, its bytes (an instancesizes line says otherwise).
    if (!desc.fbTypes.count(name)) document->instanceSizes[name] = {0, structure.bytes};
    // The document's declaration of each type: a function-block type or
    // a structure, with the instance proxy that names it; a structure is
    // in the document's type library.
    const bool fb = desc.fbTypes.count(name) != 0;
    tolv::FBInstanceProxy* proxy = tolv::FBInstanceProxy::Create(false, false);
    proxy->typeName = name;
    proxy->instanceAnswer = fb ? 0 : 1;  // 0: an instance of a function block
    tolv::Declaration* declaration = tolv::Declaration::Create();
    declaration->SetInstanceProxy(proxy);
    declaration->functionBlockAnswer = fb ? 0 : 1;
    if (!fb) AnswerMembers(document, declaration, proxy, name, structure, desc);
    document->AddDeclaration(name, declaration);
    declaration->Release();
    proxy->Release();
    if (!fb) document->knownTypes.insert(name);
  }
}

// Type names of the block's structured parameters, as the parameter
// decoding numbers them.
void NameParameterTypes(tolv::Document* document, const BlockDescription& desc) {
  auto& types = document->blockParameterTypes[desc.name];
  std::int16_t input = 0, output = 0;
  for (const ParamLine& p : desc.params)
    if (p.inputType)
      input = static_cast<std::int16_t>(input + (p.inputType == HOST_PARAM_STRUCTURE ? 2 : 1));
  std::int16_t in = 0;
  for (const ParamLine& p : desc.params) {
    if (!p.inputType) continue;
    if (!p.typeName.empty()) types[{0, in}] = p.typeName;
    in = static_cast<std::int16_t>(in + (p.inputType == HOST_PARAM_STRUCTURE ? 2 : 1));
  }
  for (auto it = desc.params.rbegin(); it != desc.params.rend(); ++it) {
    if (!it->outputType) continue;
    if (!it->typeName.empty()) types[{1, static_cast<std::int16_t>(input + output)}] = it->typeName;
    ++output;
  }
}

// The host's instance of a function block described without location
// lines: it lays the parameters out itself. The BOOL parameters are bits
// of the first bytes (the inputs, the outputs, then the power-flow output
// Y0), every other parameter the bytes of its type times its length from
// the next even byte on (a BYTE from the next byte), in the order of the
// lines, each line's input before its output; all in the instance's byte
// segment (selector 9). The instance sizes are 0 bits and its bytes.
// A parameter of a type the host cannot size gets no place (the compile
// names it). Inputs passed by reference (kinds 2 to 4) live outside the
// instance.
void LayOutFunctionBlock(tolv::Document* document, const BlockDescription& desc) {
  constexpr std::uint8_t kInstanceSegment = 9;
  auto bytesOf = [&](int type, const std::string& typeName) -> std::uint32_t {
    const std::string name = ParameterTypeName(type, typeName, desc.il);
    if (const auto* t = logic_compiler::vesk::FindILTextType(name)) return t->bytes;
    const auto structure = desc.il.structures.find(name);
    return structure == desc.il.structures.end() ? 0 : structure->second.bytes;
  };
  struct Side {
    std::string name;
    int type;
    const ParamLine* line;
  };
  std::vector<Side> sides;
  for (const ParamLine& p : desc.params) {
    if (!p.input.empty() && p.inputType != HOST_PARAM_NONE && p.kind <= 1)
      sides.push_back({p.input, p.inputType, &p});
    if (!p.output.empty() && p.outputType != HOST_PARAM_NONE)
      sides.push_back({p.output, p.outputType, &p});
  }
  std::uint32_t bit = 0;
  auto placeBit = [&](const std::string& name) {
    document->parameterLocations[{desc.name, name}] = {
        kInstanceSegment, bit / 8, static_cast<std::uint8_t>(1u << (bit % 8))};
    ++bit;
  };
  for (const Side& s : sides)
    if (s.type == HOST_PARAM_BOOL && s.line->length <= 1) placeBit(s.name);
  placeBit("Y0");
  std::uint32_t next = (bit + 7) / 8;
  for (const Side& s : sides) {
    if (s.type == HOST_PARAM_BOOL && s.line->length <= 1) continue;
    const std::uint32_t one = s.type == HOST_PARAM_BOOL ? 0 : bytesOf(s.type, s.line->typeName);
    const std::uint32_t count = static_cast<std::uint32_t>(std::max(s.line->length, 1));
    const std::uint32_t size = s.type == HOST_PARAM_BOOL ? (count + 7) / 8 : one * count;
    if (size == 0) continue;
    if (one != 1) next += next % 2;
    document->parameterLocations[{desc.name, s.name}] = {kInstanceSegment, next, 0};
    next += size;
  }
  document->instanceSizes[desc.name] = {0, next};
}

void Declare(data::Project& project, tolv::HostServices* services, tolv::Document* document,
             const BlockDescription& desc) {
  SymbolicPlaces places;
  for (const VarLine& v : desc.vars) {
    DWORD count = 0, bytes = 0;
    HVariableEntry e = VariableEntry(v, desc, count, bytes);
    if (v.area == MOX_NONE) {
      e.m_symbolicId = static_cast<DWORD>(project.VarDec().GetVariableCount()) + 1;
      places.Place(document, v, e, count, bytes);
    }
    DeclareSymbol(services, document, v, e);
    project.VarDec().AddVariableEntry(e);
  }
  DeclareTypes(document, desc);
  DeclareParameters(document, desc);
  for (const auto& [guid, id] : desc.transitions) document->transitionIds[guid] = id;
  if (desc.subType == BLOCK_SUBTYPE_FUNCTION_BLOCK && desc.locations.empty())
    LayOutFunctionBlock(document, desc);
  for (const auto& [parameter, l] : desc.locations)
    document->parameterLocations[{desc.name, parameter}] = {l.segment, l.offset, l.mask};
  for (const auto& [type, sizes] : desc.instanceSizes)
    document->instanceSizes[type] = {sizes.first, sizes.second};
  NameParameterTypes(document, desc);
}

void Fill(EBlockDoc* block, const BlockDescription& desc) {
  EBlockHeader* header = block->GetHeader();
  header->Basic()->SetBlockType(desc.type);
  header->Basic()->SetBlockSubType(desc.subType);
  header->Basic()->SetSizeLimitFlag(desc.sizeLimit ? 1 : 0);
  if (desc.params.empty()) return;
  EBlockParmArray* array = header->CreateParms()->GetParmArray();
  for (const auto& p : desc.params) {
    auto parm = std::make_unique<EBlockParmType>(p.input.c_str(), p.output.c_str());
    parm->inputType = static_cast<BYTE>(p.inputType);
    parm->outputType = static_cast<BYTE>(p.outputType);
    parm->inputLength = parm->outputLength = static_cast<short>(p.length);
    parm->inputPassingKind = static_cast<BYTE>(p.kind);
    parm->typeName = p.typeName.c_str();
    parm->inputExtraTypeGUID = parm->outputExtraTypeGUID = p.typeName.c_str();
    array->Add(parm.release());  // the host's parameter array takes it raw and owns it
  }
}

// Each block type has one road: an external C block is built with
// vesk-ext, a ladder block from its matrix (no IL text), and only a ladder
// block has a matrix.
bool CheckBlockRoad(const BlockDescription& desc, bool ext, const std::vector<std::string>& files,
                    std::string& err) {
  const bool ladder = desc.type == VESK_BLOCK_LADDER;
  if (!ext && desc.type == VESK_BLOCK_EXTERNAL_C) {
    err += DescriptionRefusal(files[0], 0, TOLV_DESCRIPTION_EXTERNAL_C_ROAD);
    return false;
  }
  if (!ext && ladder && files.size() == 2) {
    err += DescriptionRefusal(files[0], 0, TOLV_DESCRIPTION_LADDER_WITH_IL);
    return false;
  }
  if (!desc.matrix.empty() && (ext || !ladder)) {
    err += DescriptionRefusal(files[0], 0, TOLV_DESCRIPTION_MATRIX_NOT_LADDER);
    return false;
  }
  return true;
}

// The matrix text the description names (none: empty). A matrix file that
// is a folder, FIFO or device holds no matrix text.
bool ReadMatrixFile(const BlockDescription& desc, const std::string& descriptionPath,
                    CString& ladderText, std::string& err) {
  if (desc.matrix.empty()) return true;
  const std::string matrix = DescriptionMatrixPath(descriptionPath, desc.matrix);
  if (const std::string problem = platform::OutputPathProblem(matrix); !problem.empty()) {
    err += matrix + ": error: " + problem + " (no matrix text)\n";
    return false;
  }
  return logic_compiler::vesk::ReadWholeFile(matrix, data::kMaxMatrixTextBytes, ladderText, err);
}

// The folder given, else the description's folder.
std::string OutputFolder(const std::string& given, const std::string& descriptionPath) {
  if (!given.empty()) return given;
  auto slash = descriptionPath.find_last_of('/');
  return slash == std::string::npos ? "." : descriptionPath.substr(0, slash);
}

// The target's settings, as the description gives them.
void SetTargetSettings(CommandHost& host, const BlockDescription& desc) {
  tolv::TargetSettings* settings = tolv::TargetSettings::Create();
  settings->coilInputCheckLevel = desc.coilInput;
  settings->byValueMemberCheckLevel = desc.byValueCheck;
  settings->privateMemberAccess = desc.privateAccess;
  host.services_->SetTargetSettings(settings);
  settings->Release();
  host.target_->sizeClass = desc.sizeClass;
}

// The block in its project: a block that calls others stands in a project
// with the main block first (index 0) and the blocks it calls after it.
// The host holds the header file of each block whose line says more than
// its name: one parameter entry per input and output pair, scheduled or
// not.
EBlockDoc* AddProjectBlocks(data::Project& project, const BlockDescription& desc, bool ext) {
  if (!desc.blocks.empty() && CString(desc.name.c_str()).CompareNoCase("_MAIN") != 0)
    project.AddBlock("_MAIN", BLOCK_LD, false);
  EBlockDoc* block = project.AddBlock(desc.name.c_str(), ext ? BLOCK_EXTERNAL_C : BLOCK_LD, false);
  for (const std::string& other : desc.blocks) {
    const bool external = desc.externalBlocks.count(other) != 0;
    if (other != desc.name && CString(other.c_str()).CompareNoCase("_MAIN") != 0)
      project.AddBlock(other.c_str(), external ? BLOCK_EXTERNAL_C : BLOCK_LD, false);
    const auto [inputs, outputs] = desc.il.blocks.at(other);
    const bool scheduled = desc.scheduledBlocks.count(other) != 0;
    if (inputs < 0 && !scheduled && !external) continue;
    EBlockHeader header;
    header.Basic()->SetBlockType(external ? BLOCK_EXTERNAL_C : BLOCK_LD);
    header.Schedule()->GetScheduleObj()->SetScheduled(scheduled ? 1 : 0);
    const auto& [inTypes, outTypes] = desc.blockTypes.at(other);
    for (int i = 0; i < std::max(inputs, outputs); ++i) {
      const std::string n = std::to_string(i + 1);
      auto parm = std::make_unique<EBlockParmType>(i < inputs ? ("IN" + n).c_str() : "",
                                                   i < outputs ? ("OUT" + n).c_str() : "");
      // Each side one element of its type.
      if (i < inputs) {
        parm->inputType = inTypes[static_cast<std::size_t>(i)];
        parm->inputLength = 1;
      }
      if (i < outputs) {
        parm->outputType = outTypes[static_cast<std::size_t>(i)];
        parm->outputLength = 1;
      }
      header.CreateParms()->GetParmArray()->Add(parm.release());  // owned by the array
    }
    project.Folder().SetBlockHeaderFile(other.c_str(), header.WriteToBytes());
  }
  return block;
}

// The declarations a ladder block's cells name beyond plain variables
// (member chains, elements and members of variables, parameters by name),
// alive until its compile is done.
using MemberChains = std::vector<std::unique_ptr<HVariable>>;

// What the host makes of a ladder operand that names more than a plain
// variable (data/blockdoc.h): text is the operand without '@', a bit
// after it included. A member chain of a parameter is its
// parameter-structure reference, a parameter named alone its reference,
// an element or member of a variable its array and member references (read
// as the IL reads the word; the members' places become the document's
// answers). A name the host cannot resolve stays a chain it cannot answer:
// the compile refuses it at its cell. Null for a plain name of the
// declarations.
HVariable* ResolveLadderOperand(const BlockDescription& desc, tolv::Document* document,
                                MemberChains& chains, const std::string& text, std::string& why,
                                unsigned& number) {
  namespace vesk = logic_compiler::vesk;
  std::string name = text;
  if (const std::size_t last = name.rfind('.');
      last != std::string::npos && last + 1 < name.size() &&
      name.find_first_not_of("0123456789", last + 1) == std::string::npos)
    name.erase(last);
  const std::string first = name.substr(0, name.find_first_of(".["));
  if (desc.il.variables.count(name)) return nullptr;
  // A parameter the block's code cannot reference, as the IL's reader says.
  if (const auto far = desc.il.unreachableParameters.find(first);
      far != desc.il.unreachableParameters.end() && !desc.il.parameters.count(first)) {
    number = TOLV_INVALID_REFERENCE;
    why = vesk::UnreachableParameterText(first, far->second);
    return nullptr;
  }
  const auto parameter = desc.il.parameters.find(first);
  if (parameter == desc.il.parameters.end() && first == name) return nullptr;
  std::unique_ptr<HVariable> made;
  if (parameter != desc.il.parameters.end() && first == name) {
    made = std::make_unique<HVariable>();
    made->m_declIndex =
        vesk::ParameterReference(desc.il, parameter->second, 0) | kVarIndexNamedParameter;
    made->m_name = name.c_str();
  } else if (parameter != desc.il.parameters.end() && name[first.size()] == '[' &&
             name.back() == ']') {
    // An element by a constant subscript (Pa[2]), as the IL's reader reads
    // it; one past the elements the compile refuses (13064) as the reader
    // does, a bit of it the compile's bit rule.
    HVARINDEX reference = 0;
    const long refusal = vesk::ParameterElementReference(
        desc.il, parameter->second,
        std::string_view(name).substr(first.size() + 1, name.size() - first.size() - 2), true,
        reference);
    if (refusal == 0 || (refusal == TOLV_PSB_INDEX_OUT_OF_RANGE && reference != 0)) {
      made = std::make_unique<HVariable>();
      made->m_declIndex = reference;
      made->m_name = name.c_str();
    }
  } else if (parameter != desc.il.parameters.end()) {
    made = vesk::ParameterMemberChain(desc.il, name, nullptr, true);
  } else {
    vesk::LadderOperand operand;
    const auto read = vesk::ReadLadderOperand(desc.il, text, operand);
    if (read.Ok()) {
      for (const vesk::LadderMemberPlace& p : operand.places)
        document->dualSegments[{p.structure, p.member}] = {p.offset, p.byte, 0xFFFFFFFFu, 0};
      for (auto& node : operand.nodes) chains.push_back(std::move(node));
      return chains.back().get();
    }
    // A bit of an element or member is read by the IL's rule, under its
    // number (BitOfOperandRefusal): past the width 13903; of a BOOL, an
    // array, a structure or what the reader cannot read whole (an array
    // member by a variable subscript) 13040.
    if (name != text && (read.number == TOLV_BIT_REFERENCE_OUT_OF_RANGE ||
                         read.number == TOLV_INVALID_REFERENCE)) {
      number = read.number;
      why = text;
      return nullptr;
    }
  }
  if (!made) {
    auto unknown = std::make_unique<HParamStructRef>();
    unknown->m_name = name.c_str();
    _tagPARAM_STRUCT_REF_ENTRY link;
    link.id = vesk::kMissingMember;
    link.structureType = desc.name.c_str();
    unknown->m_list.push_back(link);
    made = std::move(unknown);
  }
  chains.push_back(std::move(made));
  return chains.back().get();
}

// A ladder block's matrix text, or an external C block's image.
void AttachBlockSource(EBlockDoc* block, data::Project& project, const BlockDescription& desc,
                       bool ext, bool ladder, CString& ladderText,
                       const std::string& image, tolv::Document* document, MemberChains& chains) {
  if (ladder && !ext) {
    block->LadderText()->m_memberChain = [&desc, document, &chains](
                                             const std::string& text, std::string& why,
                                             unsigned& number) -> HVariable* {
      return ResolveLadderOperand(desc, document, chains, text, why, number);
    };
    // The text moves to the block (which the command's reports then quote).
    block->LadderText()->m_text = std::move(ladderText);
    block->LadderText()->m_pVarDecDoc = &project.VarDec();
    block->LadderText()->m_hasLadder = !desc.matrix.empty();
  }
  if (ext) {
    EBYTESTREAM s{reinterpret_cast<const BYTE*>(image.data()), static_cast<DWORD>(image.size())};
    block->GetHeader()->C()->InitStream(&s);
  }
}

// The host's record of the compile.
void FillCoordinator(tagBuildCoordinatorVeskStruct& coordinator, data::Project& project,
                     EBlockDoc* block, const BlockDescription& desc, const std::string& outDir) {
  coordinator.pBlockDoc = block;
  coordinator.pBlockIndexer = &project.BlockIndexer();
  coordinator.pControlTextIndexer = &project.ControlTextIndexer();
  coordinator.pFolderDoc = &project.Folder();
  coordinator.pVarDecDoc = &project.VarDec();
  coordinator.blockName = desc.name.c_str();
  coordinator.blockPath = (outDir + "/" + desc.name + ".blk").c_str();
  coordinator.callWord = static_cast<std::uint16_t>(desc.callWord);
  coordinator.downloadable = desc.downloadable != 0;
}

// The multiple-coil checking level of the description while the command
// runs; the earlier level afterwards.
struct CoilLevel {
  explicit CoilLevel(int level) : saved(SornGetSettings()->GetMultipleCoilUseCheckingLevel()) {
    SornGetSettings()->SetMultipleCoilUseCheckingLevel(level);
  }
  ~CoilLevel() { SornGetSettings()->SetMultipleCoilUseCheckingLevel(saved); }
  CoilLevel(const CoilLevel&) = delete;
  CoilLevel& operator=(const CoilLevel&) = delete;
  int saved;
};

// A ladder block's matrix file and its text, which place its reports.
struct LadderSource {
  std::string path;
  std::string_view text;  // the block's own, which outlives the compile
};

// "FILE:LINE:COL: " of the cell a ladder report names in its context
// ("BLOCK\ROW\COLUMN\0"), "FILE:LINE: " when the row has no word for the
// cell; empty when the context names no cell of the text.
std::string LadderPlace(const LadderSource& source, const std::string& context) {
  const std::size_t first = context.find('\\');
  const std::size_t second = first == std::string::npos ? first : context.find('\\', first + 1);
  const std::size_t third = second == std::string::npos ? second : context.find('\\', second + 1);
  int row = 0, column = 0;
  long line = 0, textColumn = 0;
  if (source.path.empty() || third == std::string::npos ||
      !DescriptionNumber(context.substr(first + 1, second - first - 1), 0, INT_MAX, row) ||
      !DescriptionNumber(context.substr(second + 1, third - second - 1), 0, INT_MAX, column) ||
      !data::MatrixTextCellPlace(source.text, row, column, line, textColumn))
    return std::string();
  return source.path + ":" + std::to_string(line) +
         (textColumn > 0 ? ":" + std::to_string(textColumn) : std::string()) + ": ";
}

// The compile on the block's road; whether it wrote the block, with the
// block file's CRC.
bool CompileBlock(CommandHost& host, tagBuildCoordinatorVeskStruct& coordinator, bool ext,
                  bool ladder, const logic_compiler::vesk::ILTextPlaces& places,
                  const LadderSource& ladderSource, const std::vector<std::string>& files,
                  unsigned long& crc, logic_compiler::ReadResult& matrixRefusal) {
  bool ok = false;
  EVesk_Compiler compiler(&coordinator);
  // A report made while an IL item compiles is placed at its line.
  host.services_->onError = [&](tolv::HostServices::ErrorEntry& entry) {
    const ETarvikObject* item = compiler.CurrentILItem();
    auto placeOf = [&](const ETarvikObject* o) {
      return o ? std::find_if(places.begin(), places.end(),
                              [o](const auto& p) { return p.first == o; })
               : places.end();
    };
    auto place = placeOf(item);
    // At the word the report is about: an operand, or the callee of a call.
    int column = place != places.end() ? place->second.column : 0;
    if (const ETarvikObject* word = compiler.ReportedILWord(); word && place != places.end()) {
      if (word == item) {
        if (place->second.calleeColumn > 0) column = place->second.calleeColumn;
      } else if (auto at = placeOf(word); at != places.end() && at->second.line == place->second.line) {
        column = at->second.column;
      }
    }
    if (place != places.end())
      entry.where = files[1] + ":" + std::to_string(place->second.line) + ":" +
                    std::to_string(column) + ": ";
    else if (ladder && !ext)
      entry.where = LadderPlace(ladderSource, entry.context);
  };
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
    matrixRefusal = compiler.MatrixRefusal();
  } else {
    bool started = false;
    compiler.CheckAndCompileSTBlock(started, ok);
    short l = 0, p = 0;
    unsigned long size = 0;
    if (ok) compiler.GetDetails(l, p, crc, size, false);
  }
  return ok;
}

// The output pane's lines, the firmware features used and, for a written
// block, the IEC transitions and the checked coils.
void ReportCompileOutput(CommandHost& host, EBuildData& build, bool ok, std::string& out) {
  for (const auto& line : host.services_->AllLines()) out.append(line).append("\n");
  // A block reports a feature for every instruction that needs one: their
  // lines "feature N (CONTEXT)" are put together in place, the room made
  // once and each line copied into it in pieces of known length.
  const auto& features = host.target_->features;
  static constexpr std::string_view kLead = "feature ", kOpen = " (", kClose = ")\n";
  constexpr std::size_t kNumberRoom = 24;
  std::size_t room = out.size();
  for (const auto& f : features)
    room += kLead.size() + kNumberRoom + kOpen.size() + f.context.size() + kClose.size();
  std::size_t at = out.size();
  out.resize(room);
  const auto put = [&](std::string_view piece) {
    std::memcpy(out.data() + at, piece.data(), piece.size());
    at += piece.size();
  };
  for (const auto& f : features) {
    put(kLead);
    at = static_cast<std::size_t>(
        std::to_chars(out.data() + at, out.data() + at + kNumberRoom, f.feature).ptr - out.data());
    put(kOpen);
    put(f.context);
    put(kClose);
  }
  out.resize(at);
  if (ok) {
    for (const std::string& t : build.IECtransitions()) out += "transition " + t + "\n";
    for (const ECoilConflictEntry& c : build.ConflictMap())
      out += "coil " + c.displayName + " at row " + std::to_string(c.cell.y) + " column " +
             std::to_string(c.cell.x) + "\n";
  }
}

// A matrix that did not load: the walker's reader names the line and cell
// of what it refused (false: the command ends there).
bool ExplainMatrixRefusal(CommandHost& host, const BlockDescription& desc,
                          const std::string& descriptionPath,
                          const logic_compiler::ReadResult& refusal,
                          std::string& err) {
  if (std::none_of(host.services_->errors.begin(), host.services_->errors.end(),
                   [](const auto& e) { return e.code == TOLV_BIN_INIT_FAIL; }))
    return true;
  // The walker's read of the text says what is wrong with it.
  if (!refusal.Ok() && (refusal.number != 0 || refusal.line > 0 || !refusal.Text().empty())) {
    err += data::MatrixTextDiagnostic(DescriptionMatrixPath(descriptionPath, desc.matrix), refusal) + "\n";
    return false;
  }
  // Read, and still no matrix the block's rungs can start from (an empty
  // or cut text): the file is named with the error below.
  err += DescriptionRefusal(DescriptionMatrixPath(descriptionPath, desc.matrix), 0, TOLV_DESCRIPTION_NO_RUNGS);
  return true;
}

// A project that goes with the process when it is about to end (however
// the command ends): its block's items are not freed one by one. Under the
// address sanitizer it is freed, so that the leak check sees everything
// else.
#if defined(__SANITIZE_ADDRESS__)
#define VESK_CLI_FREE_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESK_CLI_FREE_AT_EXIT 1
#endif
#endif
#ifndef VESK_CLI_FREE_AT_EXIT
#define VESK_CLI_FREE_AT_EXIT 0
#endif
class LeftToExit {
 public:
  LeftToExit(std::unique_ptr<data::Project>& project, bool processEnds)
      : project_(project), leave_(processEnds && !VESK_CLI_FREE_AT_EXIT) {}
  ~LeftToExit() {
    if (leave_) (void)project_.release();
  }
  LeftToExit(const LeftToExit&) = delete;
  LeftToExit& operator=(const LeftToExit&) = delete;

 private:
  std::unique_ptr<data::Project>& project_;
  bool leave_;
};

// The errors and warnings reported, and a written block's CRC.
void ReportCompileErrors(CommandHost& host, bool ok, unsigned long crc, std::string& out,
                         std::string& err) {
  for (const auto& e : host.services_->errors)
    err += e.where + (e.warning ? "warning " : "error ") + std::to_string(e.code) + ": " +
           e.message + (e.context.empty() ? "" : " [" + e.context + "]") + "\n";
  if (ok) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "crc 0x%08lX\n", crc);
    out += buffer;
  }
}

}  // namespace

namespace logic_compiler::vesk {

int CompileDescribedBlock(const BlockDescription& desc, const VeskSources& sources,
                          const VeskOptions& options, std::string& out, std::string& err) {
  try {
    const bool ext = sources.image != nullptr;
    const VeskInput* second = ext ? sources.image : sources.il;
    if (ext && sources.il) {
      err += sources.descriptionPath + ": error: an IL text and a C image for one block\n";
      return 2;
    }
    std::vector<std::string> files{sources.descriptionPath};
    if (second) files.push_back(second->path);
    if (second && second->bytes.size() > (ext ? kVeskMaxImageBytes : kVeskMaxTextBytes)) {
      err += second->path + ": error: larger than " +
             std::to_string(ext ? kVeskMaxImageBytes : kVeskMaxTextBytes) + " bytes\n";
      return 2;
    }
    if (!CheckBlockRoad(desc, ext, files, err)) return 2;
    const bool ladder = desc.type == VESK_BLOCK_LADDER;
    // The caller's bytes themselves, not copies.
    static const std::string kNone;
    const std::string& image = ext ? sources.image->bytes : kNone;
    const std::string& il = !ext && sources.il ? sources.il->bytes : kNone;
    CString ladderText;
    if (!ReadMatrixFile(desc, files[0], ladderText, err)) return 2;
    // A text with a zero byte is refused whole before the compile (the
    // walker would refuse it too, but as a matrix it could not load).
    if (ladderText.str().find('\0') != std::string::npos) {
      GMatrix check;
      const data::MatrixTextContext context{SornGetInstructionSet(), nullptr, ""};
      if (const logic_compiler::ReadResult read = data::ReadMatrixText(ladderText.str(), check, context);
          !read.Ok()) {
        err += data::MatrixTextDiagnostic(DescriptionMatrixPath(files[0], desc.matrix), read) + "\n";
        return 1;
      }
    }
    const std::string outDir = OutputFolder(options.outDir, files[0]);

    MemberChains chains;  // outlives the project, whose cells point at them
    CommandHost host;
    SetTargetSettings(host, desc);
    auto owned = std::make_unique<data::Project>(outDir.c_str());
    data::Project& project = *owned;
    const LeftToExit left(owned, options.processEnds);
    EBlockDoc* block = AddProjectBlocks(project, desc, ext);
    Fill(block, desc);
    Declare(project, host.services_, host.document_, desc);
    logic_compiler::vesk::ILTextPlaces places;
    if (!il.empty()) {
      if (const logic_compiler::ReadResult read =
              logic_compiler::vesk::ReadILText(il, block, &desc.il, &places);
          !read.Ok()) {
        err += logic_compiler::vesk::ILTextDiagnostic(files[1], read);
        return 2;
      }
    }
    AttachBlockSource(block, project, desc, ext, ladder, ladderText, image, host.document_, chains);
    tagBuildCoordinatorVeskStruct coordinator;
    FillCoordinator(coordinator, project, block, desc, outDir);
    // The build's records: the coils with the checking level on and the
    // IEC transitions used, written to the output after the compile.
    EBuildData build;
    coordinator.pBuildData = &build;
    CoilLevel coilLevel(desc.coilCheck);

    unsigned long crc = 0;
    const LadderSource ladderSource{
        desc.matrix.empty() ? std::string() : DescriptionMatrixPath(files[0], desc.matrix),
        (ladder && !ext ? block->LadderText()->m_text : ladderText).str()};
    logic_compiler::ReadResult matrixRefusal;
    const bool ok = CompileBlock(host, coordinator, ext, ladder, places, ladderSource, files, crc,
                                 matrixRefusal);
    ReportCompileOutput(host, build, ok, out);
    host.services_->onError = nullptr;
    if (!ok && ladder && !desc.matrix.empty() &&
        !ExplainMatrixRefusal(host, desc, files[0], matrixRefusal, err))
      return 2;
    ReportCompileErrors(host, ok, crc, out, err);
    return ok && coordinator.errorCount == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    // A failure of the run, not a mistake of its inputs.
    err += std::string("logicc: error: internal failure: ") + e.what() + "\n";
    return 2;
  }
}

int DescribedLadder(const BlockDescription& desc, const std::string& descriptionPath,
                    const VeskLadderDrawing& draw, std::string& err) {
  try {
    if (!CheckBlockRoad(desc, false, {descriptionPath}, err)) return 1;
    if (desc.type != VESK_BLOCK_LADDER) {
      // Only a ladder block has a ladder: say what the block is.
      std::string said = DescriptionRefusal(descriptionPath, 0, TOLV_DESCRIPTION_MATRIX_NOT_LADDER);
      if (!said.empty() && said.back() == '\n') said.pop_back();
      const char* what = desc.type == VESK_BLOCK_EXTERNAL_C ? "an external C block"
                         : desc.type == VESK_BLOCK_TYPE_8 || desc.type == VESK_BLOCK_TYPE_9
                             ? "a structured-text block"
                             : "a block";
      err += said + ": block " + desc.name + " is " + what + " (type " + std::to_string(desc.type) +
             "), which has no ladder to draw\n";
      return 1;
    }
    if (desc.matrix.empty()) {
      err += DescriptionRefusal(descriptionPath, 0, TOLV_DESCRIPTION_NO_RUNGS);
      return 1;
    }
    CString ladderText;
    if (!ReadMatrixFile(desc, descriptionPath, ladderText, err)) return 2;
    HInstructionSet* set = SornGetInstructionSetByName("veskinstr");
    if (!set) {
      err += descriptionPath + ": error: the instruction database has no newer-family set\n";
      return 2;
    }
    SornSetInstructionSet(set);
    // The declarations as the compile makes them, and the names the
    // cells give beyond plain variables resolved as its host resolves them.
    MemberChains chains;  // outlives the project, whose cells point at them
    CommandHost host;
    data::Project project(".");
    EBlockDoc* block = AddProjectBlocks(project, desc, false);
    Fill(block, desc);
    Declare(project, host.services_, host.document_, desc);
    data::MatrixTextContext context{set, &project.VarDec(), desc.name.c_str()};
    context.memberChain = [&](const std::string& text, std::string& why, unsigned& number) {
      return ResolveLadderOperand(desc, host.document_, chains, text, why, number);
    };
    const std::string path = DescriptionMatrixPath(descriptionPath, desc.matrix);
    const std::string_view text(ladderText.GetString(), static_cast<std::size_t>(ladderText.GetLength()));
    GMatrix matrix;
    if (const platform::ReadResult read = data::ReadMatrixText(text, matrix, context); !read.Ok()) {
      err += data::MatrixTextDiagnostic(path, read) + "\n";
      return 1;
    }
    return draw(desc.name, matrix, &project.VarDec(), path, text);
  } catch (const std::exception& e) {
    err += std::string("logicc: error: internal failure: ") + e.what() + "\n";
    return 2;
  }
}

}  // namespace logic_compiler::vesk
