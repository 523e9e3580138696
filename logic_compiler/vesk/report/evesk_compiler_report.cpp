// logic_compiler (library): EVesk_Compiler's reports: errors and warnings
// to the host's error list or output pane with block, rung and cell
// context; the output pane; faults of a run reported as errors; firmware
// features a block uses; the two type queries; internal errors, failed
// verifications and the compiler assertion; the block's index and error
// state, and the cell and variable lookups the reports name things by.
// Every other folder of vesk/ reports through these; they call nothing
// of the class outside this folder.
#include <string>

#include "base/ebin_ids.h"
#include "base/ebin_language.h"
#include "data/blockdoc.h"
#include "data/ladder.h"
#include "lumo/gfile.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "mfc/afxfile.h"
#include "platform/stagedfile.h"
#include "sorn/hvariable_ref.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"
#include "sorn/sorn_vesk.h"
#include "tolvhelpers/tolvhelpers.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesk/report/evesk_report_helpers.h"
#include "vesk/report/evesk_reports.h"

using logic_compiler::ebin_ids::kMessageInternalError;

using namespace logic_compiler;
using namespace logic_compiler::vesk;

namespace {

// Firmware features by instruction id; ORDER: ascending, ranges disjoint.
struct FeatureRange {
  MoxInstrId first;
  MoxInstrId last;
  unsigned long feature;
};
constexpr FeatureRange kFeatureRanges[] = {
    {345, 345, 10},
    {347, 347, 8},
    {349, 349, 8},
    {615, 615, 8},
    {616, 618, 9},
    {619, 619, 11},
    {620, 627, 62},
    {628, 629, 50},
    {630, 632, 52},
    {ebin_ids::kIdArgumentPresent, ebin_ids::kIdArgumentPresent, 62},
    {ebin_ids::kIdMemberInstanceBox, ebin_ids::kIdMemberInstanceBoxB, 64},
    {ebin_ids::kIdCopyMemory, ebin_ids::kIdCopyMemoryB, 71},
    {ebin_ids::kIdFunctionBlockFirst, ebin_ids::kIdFunctionBlockLast, 66},
    {692, 720, 65},
    {ebin_ids::kIdFunctionBlockLateA, ebin_ids::kIdFunctionBlockLateB, 66},
    {733, 735, 65},
    {738, 740, 82},
};

// The report record, made at its first use; the location text of a report
// or summary for the block type; the entry operations' guard, which
// reports what an exception means (defined at the end).
ReportRecord& Made(std::unique_ptr<ReportRecord>& record);
CString LocationText(const EVesk_Compiler& compiler, blockType type, int rungNumber,
                     int rowNumber);
void ReportException(EVesk_Compiler& compiler, const char* what, long code);

}  // namespace

OutputPane& EVesk_Compiler::outputPane() { return Made(m_report).pane; }

std::string EVesk_Compiler::InsertForCell(blockType type, int row, int column) const {
  if (type == VESK_BLOCK_LADDER && row >= 0 && column >= 0) {
    if (ELadderElement* cell = CellAt(row, column)) {
      if (auto* declared = dynamic_cast<ELadderElementDeclared*>(cell)) {
        const HVARINDEX index = declared->GetDeclIndex();
        // An extended operand (a member chain) by the name its host gave it.
        if (const HVariable* extended = declared->GetExEntry();
            extended && SornVarIndexIsExtended(index) &&
            !extended->GetNameWithLocalScope().IsEmpty())
          return extended->GetNameWithLocalScope().GetString();
        // As written: an indirect operand with its '@', as the IL names it.
        if (!SornVarIndexIsExtended(index) && !SornVarIndexIsPSBRef(index))
          if (const HVariableEntry* e = VariableEntryOf(index))
            if (!e->m_name.IsEmpty())
              return (SornVarIndexIsIndirectReference(index) ? "@" : "") +
                     std::string(e->m_name.GetString());
      }
      // A data cell without an operand (a constant) is named by the box
      // pin it is wired to: the pin's name, else its place on the box.
      if (const int kind = cell->GetKind(); kind == LADDER_DATA_INPUT || kind == LADDER_DATA_OUTPUT) {
        const bool output = kind == LADDER_DATA_OUTPUT;
        auto* pin = dynamic_cast<ELadderFunctionSegment*>(CellAt(row, output ? column - 1 : column + 1));
        if (ELadderFunctionHead* head = pin ? pin->GetParent() : nullptr) {
          const HOperandDetails* details =
              output ? pin->GetOutputOperandDetails() : pin->GetInputOperandDetails();
          const int place = output ? pin->GetPosition() - head->FirstOutputRow() + 1 : pin->GetPosition();
          return BoxPinName(head->GetDefinition(), details, output, place);
        }
      }
      // A wire has no name of its own: it is named by what it leads to on
      // its row, the power-flow input of a box or the element it feeds.
      if (dynamic_cast<ELadderWire*>(cell)) {
        int c = column + 1;
        ELadderElement* next = CellAt(row, c);
        for (; next && dynamic_cast<ELadderWire*>(next); next = CellAt(row, ++c)) {
        }
        if (auto* head = dynamic_cast<ELadderFunctionHead*>(next)) {
          const HInstructionDefinition* def = head->GetDefinition();
          const CString ld = def ? def->GetLDStr() : CString();
          return "the power-flow input of " + std::string(ld.IsEmpty() ? "the box" : ld.GetString());
        }
        if (next) return InsertForCell(type, row, c);
        return "the wire at column " + std::to_string(column);
      }
      if (auto* control = dynamic_cast<ELadderElementControl*>(cell))
        if (!control->GetText().IsEmpty()) return control->GetText().GetString();
      if (HInstructionDefinition* def = SornGetInstructionDef(cell->GetInstructionIndex())) {
        const CString ld = def->GetLDStr();
        if (!ld.IsEmpty()) return ld.GetString();
      }
    }
  }
  const CString name = coordinator() ? coordinator()->blockName : CString();
  return name.IsEmpty() ? std::string("the block") : "block " + std::string(name.GetString());
}

void EVesk_Compiler::ProcessError(bool isError, const char* text, long code, int row, int column,
                                  int rung, blockType type, const CString* extra) {
  ReportRecord& record = Made(m_report);
  ++record.diagnosticCount;
  CString message;
  if (text) {
    message = text;
  } else {
    SornCreateError(static_cast<unsigned>(code), isError ? 0 : 1, message);
    // A text that names what it is about gets that name: the operand or
    // instruction at the reported cell, else the block.
    const std::string templ = message.GetString();
    if (const std::size_t at = templ.find("%s"); at != std::string::npos)
      message =
          (templ.substr(0, at) + InsertForCell(type, row, column) + templ.substr(at + 2)).c_str();
  }

  const char* name = coordinator() ? coordinator()->blockName.GetString() : "";
  CString context;
  // A file or folder the system refused is about that file (its text names
  // it), not about a rung or row of the block.
  const bool aboutFile = code == TOLV_OUTPUT_FILE_WRITE_FAILED || code == TOLV_OUTPUT_PATH_FAILED;
  if (!aboutFile) switch (type) {
    case VESK_BLOCK_LADDER:
      if (row >= 0) context = TolvFldMgrHelper::FormatErrorContext(name, row, column, 0);
      message +=
          LocationText(*this, type, CurrentRung() < 0 ? 0 : (rung >= 0 ? rung : CurrentRung()) + 1, 0);
      break;
    case VESK_BLOCK_TYPE_8:
      if (row >= 0) context = TolvFldMgrHelper::FormatErrorContext(name, row, 0, 0);
      message += LocationText(*this, type, 0, row >= 0 ? row + 1 : 0);
      break;
    case VESK_BLOCK_TYPE_9:
      message += LocationText(*this, type, 0, 0);
      if (rung >= 0) {
        context = TolvFldMgrHelper::FormatErrorContext(name, -1, -1, rung);
        if (extra && !extra->IsEmpty()) {
          int last = context.ReverseFind('\\');
          if (last > 0) context = context.Left(last + 1) + *extra;
        }
      }
      break;
    default:
      message += LocationText(*this, type, 0, 0);
      break;
  }

  if (context.IsEmpty() && code == 0) {
    record.pane.WriteLine(message);
  } else if (auto levels = HostInterface<ITolvErrorLevels>(IID_ITolvErrorLevels)) {
    // A host that keeps the level learns a warning as one.
    Bstr wideMessage(message);
    Bstr wideContext(context);
    const char* help = SornGetErrorFileName(code);
    levels->AddLeveledEntry(isError ? 0 : 1, record.pane.Id(), wideMessage.get(), help,
                            static_cast<std::int32_t>(code), help, static_cast<std::int32_t>(code),
                            wideContext.get());
  } else if (auto list = HostInterface<ITolvErrorList>(IID_ITolvErrorList)) {
    Bstr wideMessage(message);
    Bstr wideContext(context);
    const char* help = SornGetErrorFileName(code);
    list->AddEntry(record.pane.Id(), wideMessage.get(), help, static_cast<std::int32_t>(code),
                   help, static_cast<std::int32_t>(code), wideContext.get());
  }
  if (coordinator()) {
    if (isError)
      ++coordinator()->errorCount;
    else
      ++coordinator()->warningCount;
  }
}

void EVesk_Compiler::ProcessError(const char* name, long code, int row, int column, int rung) {
  CString operand = (name && *name) ? CString(name) : SornGetStockString(1);
  CString text;
  SornFormatError(code, 0, text, "s", operand.GetString());
  ProcessError(true, text, code, row, column, rung, VESK_BLOCK_LADDER, nullptr);
}

void EVesk_Compiler::usingFeature(unsigned long feature, int blockIndex, const char* context,
                                  blockType type) {
  if (!featureUsage()) return;
  FeatureReportTexts& texts = featureTexts();
  texts.ilReported = false;
  // The block's name, compared in place (the feature reports of one block
  // share their location text).
  const char* name = coordinator() ? coordinator()->blockName.GetString() : "";
  if (!texts.wideLocation || texts.type != static_cast<int>(type) || !(texts.name == name)) {
    texts.type = static_cast<int>(type);
    texts.name = name;
    texts.location = LocationText(*this, type, 0, 0);
    texts.wideLocation = std::make_unique<Bstr>(texts.location);
  }
  const char* contextText = context ? context : "";
  if (!texts.wideContext || !(texts.context == contextText)) {
    texts.context = contextText;
    texts.wideContext = std::make_unique<Bstr>(contextText);
  }
  featureUsage()->UseFeature(static_cast<std::uint32_t>(feature), texts.wideContext->get(),
                             blockIndex, texts.wideLocation->get());
}

unsigned long logic_compiler::vesk::doesInstructionRequireFWCheck(MoxInstrId id) {
  for (const auto& r : kFeatureRanges)
    if (id >= r.first && id <= r.last) return r.feature;
  return 0;
}

unsigned short EVesk_Compiler::GetCSDSize(const char16_t* typeName) {
  std::u16string wide = typeName ? std::u16string(typeName) : std::u16string();
  BSTR name = SysAllocStringLen(wide.data(), static_cast<std::uint32_t>(wide.size()));
  std::uint32_t bits = 0, bytes = 0;
  if (iSymbolics()) iSymbolics()->GetStructureSizes(name, &bits, &bytes);
  unsigned short size = 0;
  if (bytes > 0 && bits == 0)
    size = static_cast<unsigned short>(bytes);
  else if (bits > 0 && bytes == 0)
    size = static_cast<unsigned short>(bits / 8);
  else if (iDoc())
    iDoc()->QueryType(name, 7);
  SysFreeString(name);
  return size;
}

CString EVesk_Compiler::GetParameterStructureType(const _tagPARAM_STRUCT_REF_ENTRY* step) {
  if (!step || !iDoc()) return CString();
  Bstr name(step->structureType);
  ComPtr<ITolvDeclaration> declaration;
  if (FAILED(iDoc()->GetDeclaration(name.get(), declaration.ReleaseAndGetAddressOf())) ||
      !declaration)
    return CString();
  BSTR type = nullptr;
  if (FAILED(declaration->GetTypeNameAt(step->kind, step->id, &type)) || !type) return CString();
  return CString(TakeBstr(type));
}

void EVesk_Compiler::ReportInternalError(int line, const char* unit) {
  CString text = FormatModuleMessage(kMessageInternalError,
                                     "Internal compiler error at line %d of %s.", "is", line, unit);
  ProcessError(true, text, 0, -1, -1, -1, VESK_BLOCK_LADDER, nullptr);
}

void EVesk_Compiler::VerifyFailed(const char* unit, int line) {
  if (auto sink = HostInterface<ITolvDiagnosticSink>(IID_ITolvDiagnosticSink))
    sink->Notify(20, "GVERIFY triggered");
  LumoThrowInvalidDataException(unit, line);
}

void EVesk_Compiler::VerifyFailed(const char* unit, logic_compiler::Fault why, int line) {
  EBin_ErrorReporter::NoteFault(why.text);
  VerifyFailed(unit, line);
}

void EVesk_Compiler::QorCompilerAssert(bool condition) {
  if (!condition)
    ProcessError(true, nullptr, TOLV_UNKNOWN_VALIDATION_ERROR, -1, -1, -1, VESK_BLOCK_LADDER,
                 nullptr);
}

void EVesk_Compiler::reportILFeature(unsigned long feature) {
  const char* name = coordinator() ? coordinator()->blockName.GetString() : "";
  // The block's context text and index, asked of the host library and the
  // project once per block's compile.
  FeatureReportTexts& texts = featureTexts();
  if (texts.blockContext.IsEmpty() || !(texts.blockName == name)) {
    texts.blockName = name;
    texts.blockContext = TolvFldMgrHelper::GetTolvBlockContextString(7, name, true);
    texts.blockIndex = -1;
    texts.ilReported = false;
  }
  if (texts.blockIndex < 0) {
    texts.blockIndex = BlockIndex();
    texts.ilReported = false;
  }
  // The report before this one was an IL feature of the same block and
  // type: its wide texts are this one's.
  if (texts.ilReported && featureUsage() && texts.type == static_cast<int>(BlockType()) &&
      texts.wideContext && texts.wideLocation) {
    featureUsage()->UseFeature(static_cast<std::uint32_t>(feature), texts.wideContext->get(),
                               texts.blockIndex, texts.wideLocation->get());
    return;
  }
  usingFeature(feature, texts.blockIndex, texts.blockContext, BlockType());
  texts.ilReported = featureUsage() != nullptr;
}

void EVesk_Compiler::forgetFeatureBlockIndex() {
  if (FeatureReportTexts* texts = keptFeatureTexts()) texts->blockIndex = -1;
}

FeatureReportTexts& EVesk_Compiler::featureTexts() {
  ReportRecord& record = Made(m_report);
  if (!record.featureTexts) record.featureTexts = std::make_unique<FeatureReportTexts>();
  return *record.featureTexts;
}

FeatureReportTexts* EVesk_Compiler::keptFeatureTexts() const {
  return m_report ? m_report->featureTexts.get() : nullptr;
}

unsigned long EVesk_Compiler::DiagnosticCount() const {
  return m_report ? m_report->diagnosticCount : 0;
}

std::optional<bool> EVesk_Compiler::RunReportingFaults(const std::function<bool()>& body) {
  try {
    return body();
  } catch (const CFileException& e) {
    // The folder with the system's reason, where the failure has one.
    CString what = e.m_strFileName;
    if (e.m_lOsError > 0)
      what += CString((": " + platform::ErrorText(static_cast<int>(e.m_lOsError))).c_str());
    ReportException(*this, what, TOLV_OUTPUT_PATH_FAILED);
  } catch (const GInvalidDataException&) {
    ReportException(*this, nullptr, TOLV_VESK_INTERNAL_ERROR);
  } catch (const std::bad_alloc&) {
    ReportException(*this, nullptr, TOLV_BIN_NO_MEMORY);
  }
  return std::nullopt;
}

bool EVesk_Compiler::BlockHasErrors() const {
  return coordinator() && coordinator()->errorCount > ErrorsBeforeBlock();
}

int EVesk_Compiler::BlockIndex() const {
  if (!coordinator() || !coordinator()->pBlockIndexer) return 0;
  int index = coordinator()->pBlockIndexer->GetIndexOfSubroutineBlock(coordinator()->blockName);
  return index < 0 ? 0 : index;
}

const HVariableEntry* EVesk_Compiler::VariableEntryOf(HVARINDEX index) const {
  EVarDecDoc* vars = coordinator() ? coordinator()->pVarDecDoc : nullptr;
  return vars ? vars->GetVariableEntry(SornVarIndexGetSignedIndex(index)) : nullptr;
}

namespace {

ReportRecord& Made(std::unique_ptr<ReportRecord>& record) {
  if (!record) record = std::make_unique<ReportRecord>();
  return *record;
}

CString LocationText(const EVesk_Compiler& compiler, blockType type, int rungNumber,
                     int rowNumber) {
  CString name = compiler.coordinator() ? compiler.coordinator()->blockName : CString();
  CString number;
  switch (type) {
    case VESK_BLOCK_LADDER:
      if (rungNumber < 1)
        return FormatPositional(ebin_ids::kMessageInBlock, " in block %1", {name});
      number.Format("%d", rungNumber);
      return FormatPositional(ebin_ids::kMessageInRung, " in block %1, rung %2", {name, number});
    case VESK_BLOCK_TYPE_8:
      if (rowNumber < 1)
        return FormatPositional(ebin_ids::kMessageInFunctionBlock, " in function block %1", {name});
      number.Format("%d", rowNumber);
      return FormatPositional(ebin_ids::kMessageInFunctionBlockRow, " in function block %1, row %2",
                              {name, number});
    case VESK_BLOCK_TYPE_9:
      return FormatPositional(ebin_ids::kMessageInStructuredText, " in structured text block %1",
                              {name});
    default:
      return FormatPositional(ebin_ids::kMessageInExternalBlock, " in external block %1", {name});
  }
}

void ReportException(EVesk_Compiler& compiler, const char* what, long code) {
  if (code == TOLV_OUTPUT_PATH_FAILED) {
    CString text;
    SornFormatError(code, 0, text, "s", what);
    compiler.ProcessError(true, text, code, -1, -1, -1, VESK_BLOCK_LADDER, nullptr);
  } else {
    compiler.ProcessError(true, nullptr, code, -1, -1, -1, VESK_BLOCK_LADDER, nullptr);
  }
}

}  // namespace

namespace logic_compiler::vesk {

ReportRecord::ReportRecord() = default;
ReportRecord::~ReportRecord() = default;

void OutputPane::Open() {
  if (id_ != -1) return;
  std::string name;
  if (auto strings = HostInterface<ITolvResourceStrings>(IID_ITolvResourceStrings)) {
    BSTR text = nullptr;
    if (SUCCEEDED(strings->GetString(EVesk_Compiler::kPaneNameString, &text)))
      name = TakeBstr(text);
  }
  if (auto window = HostInterface<ITolvOutputWindow>(IID_ITolvOutputWindow)) {
    Bstr wide(name.c_str());
    std::int32_t id = -1;
    if (SUCCEEDED(window->OpenPane(wide.get(), &id))) id_ = id;
  }
}

void OutputPane::WriteLine(const CString& line) {
  if (auto window = HostInterface<ITolvOutputWindow>(IID_ITolvOutputWindow)) {
    Bstr wide(line);
    window->WriteLine(id_, wide.get());
  }
}

void OutputPane::Close() {
  if (id_ != -1) {
    if (auto window = HostInterface<ITolvOutputWindow>(IID_ITolvOutputWindow))
      window->ClosePane(id_);
    id_ = -1;
  }
}

}  // namespace logic_compiler::vesk
