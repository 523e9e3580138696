// logic_compiler (library): EBin_DecompileMatrixInserter: the ladder element
// of a placed instruction (contacts, coils, wires, calls, labels, jumps,
// MCRs, comments, loop ends), its connections, its variable and its text.
#include <memory>

#include "base/ebin_ids.h"
#include "base/ebin_language.h"
#include "data/ladder.h"
#include "data/vardecexpert.h"
#include "lumo/gfile.h"
#include "matrix/ebin_decompilematrixinserter.h"
#include "matrix/ebin_decompilematrixinserter_faults.h"
#include "mfc/afxres.h"
#include "sorn/hvariable.h"
#include "sorn/sorn_ladder.h"

using logic_compiler::kMatrixLastColumn;
using namespace logic_compiler::matrix_inserter;

namespace {

using namespace logic_compiler::ebin_ids;

// What an element still needs after its wires are set. SetElementFromInstructionProxy switches on
// this value, and NeedsOfElement derives its variable and numbered answers from it.
enum class OperandStep { kNone, kVariable, kCallText, kControlText };

// ORDER ELEMENT TABLE: the element of each id.
struct ElementRow {
  // The lookup key. FindElementRow returns the first match, so an id may stand in the table only
  // once.
  MoxInstrId id;
  std::unique_ptr<ELadderElement> (*make)();
  // When false, SetWireConnectionsForElementFromProxy is not called and the element keeps the
  // connections it was constructed with.
  bool wires;
  OperandStep step;
  // A rail element may stand in column 1 only; a placement in another column fails before the
  // element is made.
  bool rail;
  // Ids 25 to 28 set this, while 331, 332, 333 and 344 make the same four element types without
  // it. It may be true only for types derived from ELadderElementControl, because the placement
  // casts to that type before SetNested.
  bool nested;
};

// Gives element types one common function signature, so that the table can hold plain function
// pointers and stay constexpr. T must convert to ELadderElement and be default constructible.
template <class T>
std::unique_ptr<ELadderElement> Make() {
  return std::make_unique<T>();
}

// The one place where an id is tied to its element, its wiring and its operand step. An id that is
// missing here is no failure: the placement returns 1 and leaves the cell as it was.
constexpr ElementRow kElements[] = {
    {1, Make<ELadderContactNO>, true, OperandStep::kVariable, false, false},
    {2, Make<ELadderContactNC>, true, OperandStep::kVariable, false, false},
    {3, Make<ELadderCoilNO>, true, OperandStep::kVariable, false, false},
    {4, Make<ELadderCoilNC>, true, OperandStep::kVariable, false, false},
    {17, Make<ELadderCoilSet>, true, OperandStep::kVariable, false, false},
    {18, Make<ELadderCoilReset>, true, OperandStep::kVariable, false, false},
    {24, Make<ELadderComment>, false, OperandStep::kControlText, true, false},
    {25, Make<ELadderLabel>, false, OperandStep::kControlText, true, true},
    {26, Make<ELadderJump>, true, OperandStep::kControlText, false, true},
    {27, Make<ELadderMCR>, true, OperandStep::kControlText, false, true},
    {28, Make<ELadderENDMCR>, false, OperandStep::kControlText, true, true},
    {29, Make<ELadderCall>, true, OperandStep::kCallText, false, false},
    {30, Make<ELadderCoilPtrans>, true, OperandStep::kVariable, false, false},
    {31, Make<ELadderCoilNtrans>, true, OperandStep::kVariable, false, false},
    {56, Make<ELadderContactContinue>, true, OperandStep::kNone, false, false},
    {57, Make<ELadderCoilContinue>, true, OperandStep::kNone, false, false},
    {331, Make<ELadderMCR>, true, OperandStep::kControlText, false, false},
    {332, Make<ELadderENDMCR>, false, OperandStep::kControlText, true, false},
    {333, Make<ELadderJump>, true, OperandStep::kControlText, false, false},
    {338, Make<ELadderContactFault>, true, OperandStep::kVariable, false, false},
    {339, Make<ELadderContactNoFault>, true, OperandStep::kVariable, false, false},
    {340, Make<ELadderContactHiAlarm>, true, OperandStep::kVariable, false, false},
    {341, Make<ELadderContactLoAlarm>, true, OperandStep::kVariable, false, false},
    {344, Make<ELadderLabel>, false, OperandStep::kControlText, true, false},
    {351, Make<ELadderShunt>, true, OperandStep::kNone, false, false},
    {354, Make<ELadderContactPtrans>, true, OperandStep::kVariable, false, false},
    {355, Make<ELadderContactNtrans>, true, OperandStep::kVariable, false, false},
    {539, Make<ELadderENDFOR>, true, OperandStep::kNone, false, false},
    {540, Make<ELadderEXITFOR>, true, OperandStep::kNone, false, false},
    {545, Make<ELadderEmptyRungComment>, false, OperandStep::kNone, false, false},
};
// Adding or removing a row breaks the build until this number is changed with it.
static_assert(std::size(kElements) == 30, "ORDER ELEMENT TABLE: 30 ids make elements");

// A linear search over the constant table. The returned pointer stays valid for the life of the
// program; null means that the id makes no element here.
const ElementRow* FindElementRow(MoxInstrId id) {
  for (const auto& row : kElements)
    if (row.id == id) return &row;
  return nullptr;
}

// A language module message formatted with a number.
CString NumberedName(unsigned id, const char* fallback, int n) {
  return logic_compiler::FormatModuleMessage(id, fallback, "i", n);
}

// Accepts a null operand and answers false, so callers can pass slot 0 without testing it first.
// Area and kind must both match: a constant of another kind is refused.
bool IsIntegerConstant(const _OperandProxy* op) {
  return op && op->area == MOX_CONST && op->kind == PROXY_OP_INT_CONST;
}

}  // namespace

// Answers from the same table that the placement uses, so both agree on what an id needs. For an
// id without a row nothing is filled in, and the caller gets the default ElementNeeds.
EBin_DecompileMatrixInserter::ElementNeeds EBin_DecompileMatrixInserter::NeedsOfElement(
    MoxInstrId id) {
  ElementNeeds needs;
  if (const ElementRow* row = FindElementRow(id)) {
    needs.known = true;
    needs.rail = row->rail;
    needs.variable = row->step == OperandStep::kVariable;
    needs.numbered = row->step == OperandStep::kCallText || row->step == OperandStep::kControlText;
  }
  return needs;
}

// Looks an id's definition up once and then answers from the stored record. Ids from 0 up to
// kFactsByIdLimit have a record each; the others share m_otherFacts, so asking for a second such
// id overwrites what a pointer to the first one shows.
const EBin_DecompileMatrixInserter::DefinitionFacts* EBin_DecompileMatrixInserter::AskFactsOfId(
    MoxInstrId id) {
  DefinitionFacts* facts = nullptr;
  if (id >= 0 && id < kFactsByIdLimit) {
    // The table grows only as far as the highest id asked for: id 40 makes it 41 records long. A
    // new record has to start with a null definition, since that marks it as not yet filled.
    if (static_cast<std::size_t>(id) >= m_factsById.size())
      m_factsById.resize(static_cast<std::size_t>(id) + 1);
    facts = &m_factsById[static_cast<std::size_t>(id)];
  } else {
    facts = &m_otherFacts;
    // The shared record belongs to another id, so its definition is cleared to force a new lookup.
    if (m_otherFactsId != id) facts->definition = nullptr;
  }
  // Failed lookups are not remembered: the definition stays null, and the next question for the
  // same id goes to the helper again.
  if (facts->definition) return facts;
  // The definition of an id stays the same while the set lives.
  HInstructionDefinition* definition = nullptr;
  if (!m_pHelper || !m_pHelper->GetInstructionDefinitionFromId(id, definition) || !definition)
    return nullptr;
  facts->supportedInLD = definition->IsSupportedInLD() != 0;
  facts->parameterizedCall = definition->IsParameterizedCall() != 0;
  facts->functionOrBlock = definition->IsFunction() || definition->IsFunctionBlock();
  // Set after the flags, because a non-null definition is what marks the record as complete.
  facts->definition = definition;
  if (facts == &m_otherFacts) m_otherFactsId = id;
  return facts;
}

// Places one instruction in a cell: checks, definition lookup, row growth, then one of three ways.
// Parameterized calls and function boxes go to their own methods; other ids get an element from
// the table, which is wired, given its operand and handed to the matrix last. Returns 1 on success
// and 0 through Fail. Rows added before a later failure stay in the matrix.
int EBin_DecompileMatrixInserter::SetElementFromInstructionProxy(int actualRow, int column,
                                                                 _InstructionProxy* proxy,
                                                                 void* paramInfo) {
  // Rows count from 0 but columns from 1, so column 0 is refused. The row limit also bounds the
  // growth further down.
  if (actualRow < 0 || actualRow >= logic_compiler::kMaxMatrixRows || column < 1 ||
      column > kMatrixLastColumn)
    return Fail(m_pReporter.get(), kCellOutsideMatrix);
  if (!proxy) return Fail(m_pReporter.get(), kNoProxy);
  if (!m_pMatrix || !m_pVarDecExpert || !m_pHelper) return Fail(m_pReporter.get(), kNotInitialized);
  if (proxy->id == 0) {
    AfxMessageBox(" We got a BAD instruction", MB_OK);
    return Fail(m_pReporter.get(), kNoInstruction);
  }
  const DefinitionFacts* facts = FactsOfId(proxy->id);
  if (!facts) return Fail(m_pReporter.get(), kUnknownId);
  HInstructionDefinition* definition = facts->definition;
  // Written into the caller's proxy before that proxy is passed on to the log output and to the
  // call and box methods.
  proxy->definition = definition;
  if (m_nVornLogFile && m_pLogWriter)
    m_pHelper->DebugTextInstructionOutput(m_pLogWriter.get(), proxy, m_bLogWireInfo,
                                          m_nLogOperandMode);
  if (actualRow > m_nLastRow) m_nLastRow = actualRow;

  // Rows the cell needs (a matrix used at row 0 keeps at least two rows).
  if (proxy->id == kIdEmptyCell) {
    // An empty cell appends exactly one row at the end, whatever actualRow is.
    if (!m_pMatrix->InsertRow(m_pMatrix->GetRows(), 1))
      return Fail(m_pReporter.get(), kRowsNotInserted);
  } else {
    // Appends just enough rows for the index to exist: with 2 rows and actualRow 4, 4 - 2 + 1 = 3
    // rows are added, which makes 5.
    if (actualRow >= m_pMatrix->GetRows() &&
        !m_pMatrix->InsertRow(m_pMatrix->GetRows(), actualRow - m_pMatrix->GetRows() + 1))
      return Fail(m_pReporter.get(), kRowsNotInserted);
    if (m_pMatrix->GetRows() == 1 && actualRow == 0) m_pMatrix->InsertRow(1, 1);
    // Physical rows have a count of their own, so they are grown separately by the same
    // arithmetic.
    if (actualRow >= m_pMatrix->GetPhysicalRows() &&
        !m_pMatrix->InsertPhysicalRow(m_pMatrix->GetPhysicalRows(),
                                      actualRow - m_pMatrix->GetPhysicalRows() + 1))
      return Fail(m_pReporter.get(), kRowsNotInserted);
  }

  // Tested before functionOrBlock, so a definition with both flags set takes the call path.
  if (facts->parameterizedCall)
    return SetParameterizedCallFromInstructionProxy(actualRow, column, proxy, paramInfo);
  if (facts->functionOrBlock) return SetFunctionElementFromInstructionProxy(actualRow, column, proxy);

  const ElementRow* row = FindElementRow(proxy->id);
  if (!row) return 1;
  if (row->rail && column != 1) return Fail(m_pReporter.get(), kRailElementOffRail);

  // Held by a unique_ptr until the last step, so a failure on the way frees the element and leaves
  // the cell's previous content in place.
  std::unique_ptr<ELadderElement> owned = row->make();
  ELadderElement* element = owned.get();
  // The second generation's MCR, ENDMCR, jump and label make the same
  // elements as the first's; the element keeps the id it was placed with.
  element->SetInstructionIndex(proxy->id);
  // This changes the caller's proxy: a wire leaves here with no operands counted.
  if (proxy->id == kIdWire) proxy->operandCount = 0;
  int ok = 1;
  if (row->wires) ok = SetWireConnectionsForElementFromProxy(element, column, proxy);
  if (ok) {
    switch (row->step) {
      case OperandStep::kVariable:
        ok = SetOperandForCoilContactElementFromProxy(element, proxy);
        break;
      case OperandStep::kCallText:
        ok = SetOperandForBlockControlFromProxy(element, proxy);
        break;
      case OperandStep::kControlText:
        ok = SetOperandForLocalControlFromProxy(element, proxy);
        break;
      case OperandStep::kNone:
        break;
    }
  }
  if (!ok) return Fail(m_pReporter.get(), kElementNotFilled);
  // The cast needs no check of its own: the nested rows all use kControlText, and
  // SetOperandForLocalControlFromProxy has already failed for an element that is not an
  // ELadderElementControl.
  if (row->nested) static_cast<ELadderElementControl*>(element)->SetNested(1);
  // The cell's previous element is deleted; the empty-rung comment too
  // replaces it (it is not left behind unowned).
  // The matrix takes its cells as raw pointers and owns them.
  m_pMatrix->ReplaceAt(actualRow, column, owned.release());
  return 1;
}

int EBin_DecompileMatrixInserter::SetWireConnectionsForElementFromProxy(ELadderElement* element,
                                                                        int column,
                                                                        _InstructionProxy*& proxy) {
  auto* cell = DYNAMIC_DOWNCAST(ELadderElementConnectable, element);
  if (!proxy) return Fail(m_pReporter.get(), kNoProxy);
  if (!cell) return Fail(m_pReporter.get(), kNoElementToWire);
  // All four sides are cleared first, so the result depends on the proxy's flags alone and not on
  // the element's constructor.
  cell->EnableLeftConn(0);
  cell->ConnectLeft(0);
  cell->EnableRightConn(0);
  cell->ConnectRight(0);
  cell->EnableTopConn(0);
  cell->ConnectTop(0);
  cell->EnableBottomConn(0);
  cell->ConnectBottom(0);
  if (proxy->connectedLeft) {
    cell->EnableLeftConn(1);
    // In column 1 the left side is enabled but not connected, as no cell the placement accepts
    // lies to its left. With connectedLeft set, column 1 gets enable 1 and connect 0, column 2
    // gets both as 1.
    if (column > 1) cell->ConnectLeft(1);
  }
  if (proxy->connectedRight) {
    cell->EnableRightConn(1);
    cell->ConnectRight(1);
  }
  if (proxy->connectedTop) {
    cell->EnableTopConn(1);
    cell->ConnectTop(1);
  }
  if (proxy->connectedBottom) {
    cell->EnableBottomConn(1);
    cell->ConnectBottom(1);
  }
  return 1;
}

int EBin_DecompileMatrixInserter::SetOperandForCoilContactElementFromProxy(
    ELadderElement*& element, _InstructionProxy*& proxy) {
  auto* declared = DYNAMIC_DOWNCAST(ELadderElementDeclared, element);
  // The variable step needs operand 0.
  if (!m_pBlockDoc || !m_pVarDecExpert) return Fail(m_pReporter.get(), kNotInitialized);
  if (!declared) return Fail(m_pReporter.get(), kElementTakesNoVariable);
  if (!proxy || proxy->operandCount < 1) return Fail(m_pReporter.get(), kNoOperand);
  const _OperandProxy* op = proxy->operands[0];
  HVARINDEX index = 0;
  // A parameter's index is built straight from its reference number. Other areas first go through
  // the variable expert, which supplies the variable number for the index.
  if (op->area == MOX_PARAM) {
    SornVarIndexInitForPSB(index, op->Reference(), op->indirect ? 1 : 0);
  } else {
    // The block's name is its file name without extension: the scope.
    int variable = 0;
    int bad = 0;
    m_pVarDecExpert->AddVariable(*op, m_pBlockDoc->GetName(), variable, bad);
    SornVarIndexInit(index, variable, op->indirect ? 1 : 0);
  }
  declared->SetDeclIndex(index);
  return 1;
}

int EBin_DecompileMatrixInserter::SetOperandForBlockControlFromProxy(ELadderElement*& element,
                                                                     _InstructionProxy*& proxy) {
  auto* call = DYNAMIC_DOWNCAST(ELadderCall, element);
  if (!m_pBlockDoc) return Fail(m_pReporter.get(), kNotInitialized);
  // The operand is tested last, after proxy is known to be non-null.
  if (!call || !proxy || proxy->id != kIdCall || !IsIntegerConstant(proxy->operands[0]))
    return Fail(m_pReporter.get(), kNotACall);
  if (!m_pBlockIndexer) return Fail(m_pReporter.get(), kNoBlockIndexer);
  const int n = proxy->operands[0]->Reference();
  // A negative number is refused before any control entry is made for it.
  if (n < 0) return Fail(m_pReporter.get(), kNegativeNumber);
  m_pBlockIndexer->CreateSubroutineControlEntry(m_pBlockDoc, n);
  // Fetched after the control entry has been requested, so the table is read in the state that
  // call leaves it in.
  auto* content = dynamic_cast<EControlTextContent*>(m_pBlockDoc->GetBlockContent(2));
  CStringArray* subs = content ? content->GetSubs() : nullptr;
  if (!subs) return Fail(m_pReporter.get(), kNoSubroutineTable);
  CString text;
  // With 3 entries, n = 3 is past the end: the text stays empty, or the harness gets a default
  // name, SUBROUTINE3 by the fallback pattern. An entry that exists but is empty is used as it is.
  if (n < subs->GetSize())
    text = subs->GetAt(n);
  else if (m_nDecompTestHarness)
    text = NumberedName(kMessageDefaultSubroutine, "SUBROUTINE%d", n);
  call->SetText(text);
  return 1;
}

// Finds the text of a numbered label, jump, MCR or comment in three steps: the block's own table,
// then the project's names, then a default. What the later steps find is written back to the
// block's table.
int EBin_DecompileMatrixInserter::SetOperandForLocalControlFromProxy(ELadderElement*& element,
                                                                     _InstructionProxy*& proxy) {
  auto* control = DYNAMIC_DOWNCAST(ELadderElementControl, element);
  auto* content =
      m_pBlockDoc ? dynamic_cast<EControlTextContent*>(m_pBlockDoc->GetBlockContent(2)) : nullptr;
  if (!m_pBlockDoc || !m_pControlTextIndexer) return Fail(m_pReporter.get(), kNotInitialized);
  if (!content) return Fail(m_pReporter.get(), kNoControlTexts);
  if (!control || !proxy || !IsIntegerConstant(proxy->operands[0]))
    return Fail(m_pReporter.get(), kNotAControl);
  const int n = proxy->operands[0]->Reference();
  if (n < 0) return Fail(m_pReporter.get(), kNegativeNumber);

  CStringArray* blockTexts = nullptr;
  CStringArray* projectNames = nullptr;
  enum { kLabel, kMcr, kComment } kind;
  switch (proxy->id) {
    // A jump and its label read the same table, so label 5 and a jump to 5 show the same text
    // whichever is placed first. MCR and ENDMCR share theirs likewise.
    case kIdLabel:
    case kIdJump:
    case kIdJumpN:
    case kIdLabelN:
      kind = kLabel;
      blockTexts = content->GetLabels();
      projectNames = m_pControlTextIndexer->GetLabelNames();
      break;
    case kIdMcr:
    case kIdEndMcr:
    case kIdMcrN:
    case kIdEndMcrN:
      kind = kMcr;
      blockTexts = content->GetMcrs();
      projectNames = m_pControlTextIndexer->GetMcrNames();
      break;
    case kIdComment:
      kind = kComment;
      blockTexts = content->GetComments();
      projectNames = m_pControlTextIndexer->GetComments();
      break;
    default:
      return Fail(m_pReporter.get(), kNotAControl);
  }
  if (!blockTexts || !projectNames) return Fail(m_pReporter.get(), kNoControlTexts);

  CString text;
  if (n < blockTexts->GetSize()) text = blockTexts->GetAt(n);
  // An empty entry counts as missing, just like a number past the end of the table.
  if (text.IsEmpty() && n < projectNames->GetSize()) {
    text = projectNames->GetAt(n);
    // SetAtGrow lengthens the array when needed. Storing 5 in a table of 2 leaves entries 2 to 4
    // empty, and those go through the same search when their own numbers come up.
    if (!text.IsEmpty()) blockTexts->SetAtGrow(n, text);
  }
  if (text.IsEmpty()) {
    if (kind == kLabel) {
      text = NumberedName(kMessageDefaultLabel, "LABEL%d", n);
    } else if (kind == kMcr) {
      text = NumberedName(kMessageDefaultMcr, "MCR%d", n);
    } else {
      text = NumberedName(kMessageDefaultComment, "COMMENT%d", n);
      if (auto* comment = DYNAMIC_DOWNCAST(ELadderComment, element)) comment->SetIndex(n);
      // The comment is looked up by the current rung, not by n; the numbered default is passed in
      // as the answer for a rung without an entry.
      text = GetStringFromCommentFile(m_nCurrentRungNumber, text);
      text.Replace("$r$n", "\n");
    }
    // Storing the result lets a later element with the same number reuse this text instead of
    // forming it again.
    blockTexts->SetAtGrow(n, text);
  }
  control->SetText(text);
  return 1;
}

// Returns the given text unchanged when the block map has no entry for this rung and block.
// Without a block document the lookup runs with an empty block name.
CString EBin_DecompileMatrixInserter::GetStringFromCommentFile(int rungNumber, CString text) {
  CString result = text;
  CString found;
  const CString block = m_pBlockDoc ? m_pBlockDoc->GetFileNameNoExt() : CString();
  if (!SornGetBlockMapObject(rungNumber, block, found)) return result;
  // One enclosing pair of quotes is removed: a quoted abc has length 5, and Mid(1, 3) leaves abc.
  // The minimum length of 2 keeps a lone quote mark from counting as both the opening and the
  // closing one.
  const int n = found.GetLength();
  if (n >= 2 && found[0] == '"' && found[n - 1] == '"')
    result = found.Mid(1, n - 2);
  else
    result = found;
  result.Replace("$r$n", "\r\n");
  return result;
}
