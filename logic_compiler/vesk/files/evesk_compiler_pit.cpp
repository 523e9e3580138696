// logic_compiler (library): EVesk_Compiler's parameter interface table:
// built from the block's parameter property before every block, with the
// target settings and the feature-usage interface; its two entry encodings
// and the parameter CRC of the extended header.
#include <algorithm>
#include <cstring>

#include "data/blockdoc.h"
#include "mfc/afxfile.h"
#include "sorn/sorn.h"
#include "sorn/sorn_vesk.h"
#include "tolvhelpers/tolvhelpers.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesk/files/evesk_blockfiles.h"
#include "vesk/report/evesk_report_helpers.h"

using namespace logic_compiler;
using namespace logic_compiler::vesk;

namespace {

// Passing modes (VeskPassingMode): the only mode an external C header
// keeps; instance entries, written as length 1 and a size sub-record; the
// two written as 0.
constexpr VeskPassingMode kModeCBlockOnly = kPassPowerFlow;
constexpr VeskPassingMode kModeInstance = kPassInstance;
constexpr VeskPassingMode kModeByRef50 = kPassByReference, kModeByRef51 = kPassByReferenceKind4;
constexpr std::uint8_t kFirstLocatedMode = 5;  // modes from here on carry their location

constexpr std::uint8_t kFirstPositionalInputs = 7;  // inputs 0..6 and outputs 0..6 have positions
constexpr std::uint8_t kPowerFlowIndex = 64;
// Positions do not overlap: inputs take 1 to 7, outputs 8 to 14, power flow 15, and 0 means the
// parameter has none.
constexpr std::uint8_t kPowerFlowPosition = 15;

// Copies text into a fixed field; false when it does not fit.
template <std::size_t N>
bool CopyField(char (&field)[N], const char* text) {
  // Null copies as an empty text. The comparison leaves room for the terminating zero: a field of
  // 33 bytes takes 32 characters. A text that does not fit leaves the field as it was.
  std::size_t n = text ? std::strlen(text) : 0;
  if (n >= N) return false;
  std::memcpy(field, text ? text : "", n);
  field[n] = 0;
  return true;
}

// The table keeps the two reference modes apart, but both header forms write them as 0, so the
// difference is lost once an entry is written.
std::uint8_t WrittenMode(std::uint8_t mode) {
  return (mode == kModeByRef50 || mode == kModeByRef51) ? 0 : mode;
}

// The target's settings from the host's extension lookup (null when the
// host offers none).
ComPtr<ITolvTargetSettings> TargetSettings() {
  ComPtr<ITolvTargetSettings> s;
  if (auto lookup = HostInterface<ITolvExtensionLookup>(IID_ITolvExtensionLookup)) {
    ComPtr<IUnknown> provider;
    if (SUCCEEDED(lookup->GetExtension(CLSID_TolvTargetSettingsProvider,
                                       provider.ReleaseAndGetAddressOf())))
      s = Query<ITolvTargetSettings>(provider.Get(), IID_ITolvTargetSettings);
  }
  return s;
}

// A parameter or type name too long for its field of the table.
void RefuseName(EVesk_Compiler& compiler, const char* name) {
  // A name is reported once, however many passes meet it. ProcessExternalCBlockImpl checks the
  // list of refused names as well as the error count, so a name reported earlier still stops the
  // package.
  if (!compiler.firstRefusalOfName(name ? name : "")) return;
  CString text;
  SornFormatError(TOLV_NAME_TOO_LONG, 0, text, "s", name);
  compiler.ProcessError(true, text, TOLV_NAME_TOO_LONG, -1, -1, -1, VESK_BLOCK_LADDER, nullptr);
}

// The steps of initializePIT over the output's record, with the block's
// header flags they set handed in: the feature-usage interface of the
// target told the block that follows; the block's kind with its parameter
// property and array; the input entries, the output entries (last
// parameter first); a function block's members validated.
struct BlockKind {
  // References into m_block: BlockKind is passed by value, yet a flag set by one step is seen by
  // the next and by the header writer.
  bool& isParameterized;
  bool& isFunctionBlock;
  bool& extendedHeader;
};

// The previous block's interface is released before the new one is kept. Detach hands the
// reference over to the compiler, which must release it later, as the call above does.
void BeginFeatureUsage(EVesk_Compiler& compiler, ITolvTarget* target) {
  compiler.releaseFeatureUsage();
  compiler.keepFeatureUsage(Query<ITolvFeatureUsage>(target, IID_ITolvFeatureUsage).Detach());
  if (compiler.featureUsage()) compiler.featureUsage()->BeginBlock(-1, compiler.BlockIndex());
}

// Only ever raises the flags in kind; it does not lower them, so they must be reset elsewhere
// between blocks. Returns null when there is no block, header or parameter property, and the table
// then gets the Y0 entry alone.
EBlockParmArray* ReadBlockKind(EBlockDoc* block, BlockFiles& files, BlockKind kind,
                               EParmsProp*& parms) {
  parms = nullptr;
  EBlockParmArray* array = nullptr;
  if (block && block->GetHeader()) {
    EBlockHeader* header = block->GetHeader();
    parms = static_cast<EParmsProp*>(header->GetProperties(PROP_PARMS));
    if (parms) array = parms->GetParmArray();
    if (auto* basic = static_cast<EBasicProp*>(header->GetProperties(PROP_BASIC))) {
      if (basic->GetBlockSubType() >= BLOCK_SUBTYPE_PARAMETERIZED) kind.isParameterized = true;
      if (basic->GetBlockSubType() == BLOCK_SUBTYPE_FUNCTION_BLOCK) {
        kind.extendedHeader = true;
        kind.isFunctionBlock = true;
        files.memberArray = parms ? parms->GetMemberArray() : nullptr;
        std::int32_t v = 0;
        // Overrides the default of true, so DefaultSettings has to run earlier. A missing
        // interface or a failed query leaves the check on.
        if (auto s = TargetSettings(); s && SUCCEEDED(s->GetUDFBByValueInputSwitch(&v)) && v != 0)
          files.byValueInputCheck = false;
      }
    }
  }
  return array;
}

// Turns array slots into table entries in array order. One slot gives no entry, one, or up to two
// for a structure, so the number of inputs can differ from the array size.
void AddInputs(EVesk_Compiler& compiler, BlockFiles& files, EBlockParmArray* array,
               BlockKind kind) {
  const int count = array ? array->GetSize() : 0;
  for (int i = 0; i < count; ++i) {
    EBlockParm* parm = array->GetAt(i);
    auto* typed = parm->IsKindOf(RUNTIME_CLASS(EBlockParmType)) ? static_cast<EBlockParmType*>(parm)
                                                                : nullptr;
    unsigned char parameterType = typed ? typed->GetInputType() : 0;
    if (parameterType == HOST_PARAM_NONE) continue;
    tagVeskPitEntry e{};
    if (!CopyField(e.name, parm->GetInputParm())) {
      RefuseName(compiler, parm->GetInputParm());
      // The slot is dropped but the later ones keep their numbers, since index and position come
      // from the array slot and not from the count of entries added.
      continue;
    }
    e.length = static_cast<std::uint32_t>(static_cast<std::int32_t>(typed->GetInputLength()));
    e.inputFlagByte = typed->GetFlagByte();
    if (kind.isFunctionBlock) {
      // Maps the host's kinds 0 to 4 by position, so the order of this list matters. Kind 3
      // becomes kModeByRef50, just as in the branch for other blocks; a kind of 5 or more falls
      // back to kPassPlain.
      static constexpr VeskPassingMode kUdfbModes[] = {kPassUdfbInputKind0, kPassUdfbInputKind1,
                                                       kPassPlain, kModeByRef50, kModeByRef51};
      unsigned passing = typed->GetInputPassingKind();
      e.passingMode = passing < std::size(kUdfbModes) ? kUdfbModes[passing] : kPassPlain;
    } else {
      e.passingMode = parameterType == HOST_PARAM_BOOL    ? kPassBoolInput
                      : typed->GetInputPassingKind() == 3 ? kModeByRef50
                                                          : kPassPlain;
    }
    e.type = convertParamTypeToVeskType(parameterType);
    // Slot 0 gets position 1 and slot 6 gets position 7; slot 7 and later get 0.
    e.position = i < kFirstPositionalInputs ? static_cast<std::uint8_t>(i + 1) : 0;
    e.index = static_cast<std::uint8_t>(i);
    e.direction = 0;
    if (parameterType == HOST_PARAM_ENUMERATION) {
      if (!CopyField(e.typeName, typed->GetInputExtraTypeGUID())) {
        RefuseName(compiler, typed->GetInputExtraTypeGUID());
        continue;
      }
      // Version 1 cannot hold this type's entry, so the flag sends BlockHeader to version 2. The
      // long real and structure branches raise it for the same reason.
      kind.extendedHeader = true;
    } else if (parameterType == HOST_PARAM_LREAL) {
      kind.extendedHeader = true;
    } else if (parameterType == HOST_PARAM_STRUCTURE) {
      kind.extendedHeader = true;
      if (!CopyField(e.typeName, typed->GetTypeName())) {
        RefuseName(compiler, typed->GetTypeName());
        continue;
      }
      // Both start false, so an empty type name or a lookup without a proxy leads to both entries
      // below.
      bool first = false, second = false;
      if (e.typeName[0]) {
        FBProxyFromUDFBType holder(e.typeName, compiler.iDoc());
        if (ITolvFBInstanceProxy* proxy = holder.Get()) {
          proxy->HasFirstInstanceSegment(&first);
          proxy->HasSecondInstanceSegment(&second);
        }
      }
      if (!first) {
        // The copy keeps the name, type name and index. EntryV2 needs the type name to ask for the
        // sizes and the shared index to pair the two entries.
        tagVeskPitEntry c = e;
        c.type = VESK_PARAM_INSTANCE_FIRST;
        files.AddInput(c);
      }
      if (!second) {
        tagVeskPitEntry c = e;
        c.type = VESK_PARAM_INSTANCE_SECOND;
        files.AddInput(c);
      }
      // The structure is represented by its instance entries alone; without this the parameter
      // would be listed once more under its own type.
      continue;
    }
    files.AddInput(e);
  }
}

void AddOutputs(EVesk_Compiler& compiler, BlockFiles& files, EBlockParmArray* array,
                BlockKind kind) {
  const int count = array ? array->GetSize() : 0;
  // Runs backwards, so with three outputs the table holds slots 2, 1, 0 and then Y0. Both header
  // forms write the entries in this order.
  for (int i = count - 1; i >= 0; --i) {
    EBlockParm* parm = array->GetAt(i);
    auto* typed = parm->IsKindOf(RUNTIME_CLASS(EBlockParmType)) ? static_cast<EBlockParmType*>(parm)
                                                                : nullptr;
    unsigned char parameterType = typed ? typed->GetOutputType() : 0;
    if (parameterType == HOST_PARAM_NONE) continue;
    tagVeskPitEntry e{};
    if (!CopyField(e.name, parm->GetOutputParm())) {
      RefuseName(compiler, parm->GetOutputParm());
      continue;
    }
    e.length = static_cast<std::uint32_t>(static_cast<std::int32_t>(typed->GetOutputLength()));
    // Every output of a function block gets the one mode, whatever its type; only other blocks
    // tell booleans from the rest.
    e.passingMode = kind.isFunctionBlock               ? kPassUdfbOutput
                    : parameterType == HOST_PARAM_BOOL ? kPassBoolOutput
                                                       : kPassPlain;
    e.type = convertParamTypeToVeskType(parameterType);
    // Slot 0 gets position 14 and slot 6 gets position 8, just above the inputs' 1 to 7; slot 7
    // and later get 0.
    e.position = i < kFirstPositionalInputs ? static_cast<std::uint8_t>(14 - i) : 0;
    e.index = static_cast<std::uint8_t>(i);
    e.inputFlagByte = 1;
    e.direction = 1;
    if (parameterType == HOST_PARAM_ENUMERATION) {
      if (!CopyField(e.typeName, typed->GetOutputExtraTypeGUID())) {
        RefuseName(compiler, typed->GetOutputExtraTypeGUID());
        continue;
      }
      kind.extendedHeader = true;
    } else if (parameterType == HOST_PARAM_LREAL) {
      kind.extendedHeader = true;
    }
    files.AddOutput(e);
  }
}

// Does something only for a function block, since memberArray is null for other blocks. Both a
// failed call and a nonzero result are reported; the table built before stays as it is.
void ValidateMembers(EVesk_Compiler& compiler, const BlockFiles& files, EParmsProp* parms) {
  if (files.memberArray && compiler.iSymbolics()) {
    Bstr name(compiler.coordinator() ? compiler.coordinator()->blockName.GetString() : "");
    std::int32_t result = 0;
    if (FAILED(compiler.iSymbolics()->ValidateBlockMembers(name.get(), parms, &result)) ||
        result != 0)
      compiler.ProcessError(true, nullptr, TOLV_COULDNT_VALIDATE_BLOCK, -1, -1, -1,
                            VESK_BLOCK_LADDER, nullptr);
  }
}

}  // namespace

// The order of steps matters. Defaults come before the target's answers, which may overwrite them;
// the block's kind is read before the entries, whose modes depend on it; the table is cleared
// before it is filled; and Y0 goes in after the block's own outputs, so that it ends the output
// list.
void EVesk_Compiler::initializePIT() {
  // The target extension is held until the table is built.
  ComPtr<ITolvTarget> target;
  target.Attach(TolvFldMgrHelper::GetTargetExtension());
  BeginFeatureUsage(*this, target.Get());
  BlockFiles& files = *m_files;
  files.DefaultSettings();
  files.ReadTargetSettings(TargetSettings().Get());
  const BlockKind kind{m_block.isParameterized, m_block.isFunctionBlock, m_block.extendedHeader};
  EParmsProp* parms = nullptr;
  EBlockParmArray* array =
      ReadBlockKind(coordinator() ? coordinator()->pBlockDoc : nullptr, files, kind, parms);
  files.ClearTable();
  AddInputs(*this, files, array, kind);
  AddOutputs(*this, files, array, kind);
  files.AddPowerFlowOutput();
  ValidateMembers(*this, files, parms);
}

const std::vector<tagVeskPitEntry>& EVesk_Compiler::PitInputs() const { return m_files->inputs; }

const std::vector<tagVeskPitEntry>& EVesk_Compiler::PitOutputs() const { return m_files->outputs; }

bool EVesk_Compiler::TooManyParameters() const { return m_files->TooManyParameters(); }

int EVesk_Compiler::InstanceAccessLevel() const { return m_files->instanceAccessLevel; }

int EVesk_Compiler::CoilInputCheckLevel() const { return m_files->coilInputCheckLevel; }

int EVesk_Compiler::StrictPrivateAccess() const { return m_files->strictPrivateAccess; }

bool EVesk_Compiler::ByValueInputCheck() const { return m_files->byValueInputCheck; }

EBlockParmArray* EVesk_Compiler::MemberArray() const { return m_files->memberArray; }

namespace logic_compiler::vesk {

void BlockFiles::DefaultSettings() {
  memberArray = nullptr;
  instanceAccessLevel = 2;
  coilInputCheckLevel = 0;
  strictPrivateAccess = 0;
  byValueInputCheck = true;
}

// Each query stands alone: one that fails keeps its default and does not stop the others. Without
// an interface all the defaults remain.
void BlockFiles::ReadTargetSettings(ITolvTargetSettings* s) {
  if (!s) return;
  std::int32_t v = 0;
  if (SUCCEEDED(s->GetByValueMemberCheckLevel(&v))) instanceAccessLevel = v;
  if (SUCCEEDED(s->GetCoilInputCheckLevel(&v))) coilInputCheckLevel = v;
  if (SUCCEEDED(s->GetPrivateMemberAccess(&v))) strictPrivateAccess = v;
}

// Lists and counts are reset together. AddInput and AddOutput raise both, so each count matches
// its list's size as long as entries are added only through them.
void BlockFiles::ClearTable() {
  inputs.clear();
  outputs.clear();
  inputCount = 0;
  outputCount = 0;
}

void BlockFiles::AddInput(const tagVeskPitEntry& entry) {
  inputs.push_back(entry);
  ++inputCount;
}

void BlockFiles::AddOutput(const tagVeskPitEntry& entry) {
  outputs.push_back(entry);
  ++outputCount;
}

// Runs for every block, even one without parameters, so the output table is not empty after
// initializePIT and outputCount is one more than the block's own outputs.
void BlockFiles::AddPowerFlowOutput() {
  tagVeskPitEntry y0{};
  CopyField(y0.name, "Y0");
  y0.length = 1;
  y0.type = 0;
  y0.position = kPowerFlowPosition;
  y0.index = kPowerFlowIndex;
  y0.passingMode = kModeCBlockOnly;
  y0.inputFlagByte = 1;
  y0.direction = 0;
  AddOutput(y0);
}

// Counts table entries, not declared parameters: a structure input can count twice, and Y0 takes
// one of the output places.
bool BlockFiles::TooManyParameters() const {
  return inputCount > EVesk_Compiler::kMaxParameters ||
         outputCount > EVesk_Compiler::kMaxParameters;
}

std::uint32_t EmitParameterEntry(std::vector<BYTE>& b, const tagVeskPitEntry& entry,
                                 bool parameterized, bool& usesFeature7, bool cBlockForm) {
  const unsigned nameLength = static_cast<unsigned>(std::strlen(entry.name)) + 1;
  // Twelve is the size of the fields between this length and the name: 1 + 1 + 1 + 1 + 4 + 2 + 2.
  // For "Y0" the name length is 3 with its zero, so 15 is written; the length field does not count
  // itself.
  Put16(b, nameLength + 12);
  Put8(b, entry.type);
  Put8(b, 0);
  // An external C header keeps the power-flow mode, which marks Y0, and writes every other mode as
  // 0.
  Put8(b, cBlockForm ? (entry.passingMode == kModeCBlockOnly ? kModeCBlockOnly : 0)
                     : WrittenMode(entry.passingMode));
  Put8(b, 0);
  Put32(b, entry.length);
  Put16(b, 1);
  Put16(b, nameLength);
  PutText(b, entry.name);
  // Only raised, never lowered, so one flag can gather the answer over both tables; the caller
  // must start it at false.
  if (parameterized && entry.type == VESK_PARAM_BYTE_BOOL) usesFeature7 = true;
  return static_cast<std::uint32_t>(b.size());
}

// The CRC is taken over the parameter property's serialized form, so it changes with whatever that
// form contains. A block without a parameter property gives 0.
unsigned long ParameterCRC(EBlockDoc* block, bool functionBlock, bool targetX) {
  auto* parms = block && block->GetHeader()
                    ? static_cast<EParmsProp*>(block->GetHeader()->GetProperties(PROP_PARMS))
                    : nullptr;
  if (!parms) return 0;
  static constexpr UINT kArchiveBuffer = 4096;
  CMemFile archive(kArchiveBuffer);
  // Must come before Serialize, since it prepares what a function block's archive will contain.
  if (functionBlock) parms->PrepareToArchiveMembers(targetX);
  parms->Serialize(archive);
  const auto& bytes = archive.Data();
  return SornComputeCRC32(bytes.data(), static_cast<DWORD>(bytes.size()), 0xFFFFFFFFu);
}

// Returns the buffer's new size, which cannot be 0 after a written entry, or 0 for a refusal. A
// refused entry stays in the buffer half written with its length unpatched, so the caller has to
// drop the whole header. Unlike the older form, the entry does not carry the parameter's name.
std::uint32_t BlockHeaderWriter::EntryV2(std::vector<BYTE>& b, const tagVeskPitEntry& entry) {
  const std::size_t start = b.size();
  Put16(b, 0);  // entry length, patched below
  // Types from VESK_PARAM_STRUCT up share one code in the file; the finer type in the table still
  // decides which records follow.
  Put8(b, entry.type >= VESK_PARAM_STRUCT ? unsigned{VESK_PARAM_STRUCT} : unsigned{entry.type});
  Put8(b, 0);
  std::uint8_t mode = WrittenMode(entry.passingMode);
  // Modes 1 to 4 become 6 to 9 in a function block. That puts them past kFirstLocatedMode, so such
  // parameters go on to the location branch below.
  if (flags_.isFunctionBlock && mode >= 1 && mode <= 4) mode = static_cast<std::uint8_t>(mode + 5);
  Put8(b, mode);
  Put8(b, 0);
  Put32(b, entry.passingMode == kModeInstance ? 1 : entry.length);
  auto sizeRecord = [&b](std::uint32_t size) {
    Put8(b, 1);
    Put8(b, 1);
    // The record's own length, counting only the 32-bit size after it.
    Put16(b, 4);
    Put32(b, size);
  };
  if (entry.type >= VESK_PARAM_STRUCT) {
    // The element size the reference decoder gives for the entry's type.
    short element = 1;
    unsigned char size = 0;
    decodePsbRefElemSize(element, size, VESK_PARAM_STRUCT, entry.length);
    sizeRecord(size);
  }
  if (mode == kModeInstance) {
    sizeRecord(entry.length);
  } else if (entry.type == VESK_PARAM_INSTANCE_FIRST || entry.type == VESK_PARAM_INSTANCE_SECOND) {
    // Sizes the host does not give are refused, never written as 0.
    std::uint32_t first = 0, second = 0;
    Bstr type(entry.typeName);
    ITolvSymbolics* symbolics = compiler_.iSymbolics();
    if (!symbolics || FAILED(symbolics->GetInstanceSizes(type.get(), &first, &second))) {
      // The parameter's second instance entry follows its first: the
      // parameter is named once.
      const bool namedAlready =
          entry.type == VESK_PARAM_INSTANCE_SECOND &&
          std::any_of(files_.inputs.begin(), files_.inputs.end(), [&](const tagVeskPitEntry& e) {
            // The shared index pairs the two entries of one parameter. If only the second is in
            // the table nothing matches, and the refusal is reported here after all.
            return e.type == VESK_PARAM_INSTANCE_FIRST && e.index == entry.index;
          });
      return namedAlready ? 0
                          : RefuseUnanswered(TOLV_VESK_NO_PARAMETER_INSTANCE_SIZES, entry.typeName,
                                             entry.name);
    }
    sizeRecord(entry.type == VESK_PARAM_INSTANCE_FIRST ? first : second);
  } else if (mode >= kFirstLocatedMode) {
    // A place the host does not keep is refused: every such parameter
    // would be written on segment 0, offset 0.
    std::uint8_t segment = 0, mask = 0;
    std::uint32_t offset = 0;
    tagBuildCoordinatorVeskStruct* coordinator = compiler_.coordinator();
    Bstr block(coordinator ? coordinator->blockName.GetString() : "");
    Bstr name(entry.name);
    ITolvSymbolics* symbolics = compiler_.iSymbolics();
    if (!symbolics || FAILED(symbolics->GetParameterLocation(block.get(), name.get(), &segment,
                                                             &offset, &mask)))
      return RefuseUnanswered(TOLV_VESK_NO_PARAMETER_LOCATION, entry.name, "");
    Put8(b, 0);
    Put8(b, 1);
    // Counts what follows in this record: one byte of segment, four of offset and one of mask.
    Put16(b, 6);
    Put8(b, segment);
    Put32(b, offset);
    Put8(b, SornNormalizeIfEmptyBitMask(mask));
  }
  Put32(b, 0);
  // The length leaves out its own two bytes. An entry with no record has 12; one size record adds
  // 8 for 20, and a location record adds 10 for 22.
  Patch16(b, start, static_cast<unsigned>(b.size() - start - 2));
  return static_cast<std::uint32_t>(b.size());
}

// Reports the unanswered query and returns 0, so that EntryV2 can pass the result straight on as
// its own refusal.
std::uint32_t BlockHeaderWriter::RefuseUnanswered(long code, const char* first,
                                                  const char* second) {
  CString text;
  SornFormatError(code, 0, text, "ss", first, second);
  // The header belongs to the block, not to the rung compiled last.
  const int rung = currentRung_;
  currentRung_ = -1;
  compiler_.ProcessError(true, text, code, -1, -1, -1, flags_.type, nullptr);
  // Put back because the value handed to the writer is the compiler's current rung, which reports
  // outside the header still use.
  currentRung_ = rung;
  return 0;
}

}  // namespace logic_compiler::vesk
