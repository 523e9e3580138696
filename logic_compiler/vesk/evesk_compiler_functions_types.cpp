// logic_compiler (library): EVesk_Compiler, the data types of the operands
// wired to a box, as the generic copy boxes need them before their
// operands are compiled.
#include "data/gmatrix.h"
#include "data/ladder.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_vesk.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"

namespace {

// Both bounds are inclusive: kinds 60 and 70 themselves pass the test below.
bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }
constexpr std::uint32_t kAreaConstant = 16384;
constexpr std::uint32_t kAreaParameter = 0x4000000;

}  // namespace

// Returns 1 with an answer, 0 without one. Elements without a declaration are resolved through
// their wiring, declared ones by the area of their operand proxy: constant, parameter or, for the
// rest, the variable's entry. A 1 does not promise a type, since some variables leave it at 0xFF,
// so callers must look at type as well.
int EVesk_Compiler::GetDataTypeForElement(ELadderElement* element, CString& typeName,
                                          VESK_PARAM_TYPE& type, bool* isFunctionBlock, int row,
                                          int column, bool fromSegment) {
  if (!element) return 0;
  const int kind = element->GetKind();
  if (InRange(kind, 60, 70) || kind == LADDER_FUNCTION_SEGMENT) {
    auto* c = ConnectableAt(row, column);
    if (!c) return 0;
    // Here row and column name the source cell, and the segment must stand directly to its right.
    // The segment's position is subtracted from the row to find the pending data flow: row 7 with
    // position 2 searches at row 5.
    if (fromSegment) {
      auto* segment = dynamic_cast<ELadderFunctionSegment*>(CellAt(row, column + 1));
      if (!c->IsRightConnected() || !segment) return 0;
      const int index = getPendingDataFlowFunctionIndex(row - segment->GetPos(), column + 1);
      if (index < 0) return 0;
      for (const VESK_DF_RECORD& r : m_pendingDataFlows[index].records) {
        if (r.row != row || r.column != column) continue;
        // The first record for this cell decides; one without a type name ends the search with no
        // answer.
        if (r.typeName.empty()) return 0;
        typeName = r.typeName.c_str();
        // A name that opens with a brace is a GUID and marks a structure; other names count as
        // function block types.
        type = r.typeName[0] == '{' ? VESK_PARAM_STRUCT : VESK_PARAM_FB;
        return 1;
      }
      return 0;
    }
    if (!c->IsLeftConnected()) return 0;
    // The source lies two columns left, with the segment between them: from row 4, column 5 the
    // lookup goes to row 4, column 3, or to row 5 when the current function is 738. Passing true
    // for fromSegment ends the recursion after this one step.
    const int r = row + (m_currentFunctionId == 738 ? 1 : 0);
    return GetDataTypeForElement(CellAt(r, column - 2), typeName, type, isFunctionBlock, r,
                                 column - 2, true);
  }
  auto* declared = dynamic_cast<ELadderElementDeclared*>(element);
  if (!declared || !m_matrixWalker) return 0;
  if (SornVarIndexIsExtended(declared->GetDeclIndex()) && SornVarIndexIsPSBRef(declared->GetDeclIndex()))
    return GetDataTypeForExtendedElement(declared->GetExEntry(), type, typeName, isFunctionBlock);
  _OperandProxy value{};
  _OperandProxy* proxy = &value;
  if (!m_matrixWalker->GetOperandProxyForOperand(declared, proxy)) {
    // Unlike the silent zero returns around it, an operand that yields no proxy is reported as an
    // error.
    ProcessError(true, nullptr, TOLV_INVALID_ASSOCIATED_VARIALBE, row, column, -1,
                 VESK_BLOCK_LADDER, nullptr);
    return 0;
  }
  // Set before the cases split, so a path that finds no type leaves 0xFF and not the caller's old
  // value.
  type = static_cast<VESK_PARAM_TYPE>(0xFF);  // not determined
  if (static_cast<std::uint32_t>(proxy->area) == kAreaConstant) {
    auto* data = dynamic_cast<ELadderDataInput*>(element);
    if (!data || !data->IsConstant()) return 0;
    const ELadderConstant* k = data->GetConstant();
    // The enum test masks the format to its low five bits, while the WORD test below compares the
    // whole value, so there a higher bit prevents a match.
    if ((k->GetFormat() & 0x1F) == kConstFormatEnum) {
      typeName = k->GetText();
      type = VESK_PARAM_STRUCT;
      return 1;
    }
    if (k->GetFormat() == 1) {
      typeName = "WORD";
      type = VESK_PARAM_WORD;
      return 1;
    }
    return 0;
  }
  if (static_cast<std::uint32_t>(proxy->area) == kAreaParameter) {
    short index = 0, item = 0;
    unsigned char size = 0, kind = 0;
    // A function block reference is decoded from the full 32-bit value, other parameters from the
    // low 16 bits only: 0x12345 is decoded as 0x2345.
    const bool decoded =
        proxy->fbReference
            ? decodePsbRefParam(static_cast<std::uint32_t>(proxy->value), index, item, size, kind, nullptr)
            : decodePsbRef(static_cast<std::uint16_t>(proxy->value & 0xFFFF), index, item, size, kind);
    if (!decoded) {
      ProcessError(true, nullptr, TOLV_PSB_INDEX_OUT_OF_RANGE, row, column, -1, VESK_BLOCK_LADDER,
                   nullptr);
      return 0;
    }
    // The block's own instance has no entry to look up, so its type name is the name of the block
    // being compiled.
    if (proxy->fbReference && isThisPointer(kind, index) && m_isFunctionBlock) {
      type = VESK_PARAM_FB;
      typeName = m_coordinator ? m_coordinator->blockName : CString();
    } else if (proxy->fbReference && kind == 2) {
      EBlockParmArray* members = m_memberArray;
      // The index comes out of the decoded operand, so it is checked against the member array
      // before use.
      if (!members || index < 0 || index >= members->GetSize()) return 0;
      const auto* member = dynamic_cast<const EBlockParmType*>(members->GetAt(index));
      if (!member) return 0;
      type = static_cast<VESK_PARAM_TYPE>(convertParamTypeToVeskType(member->GetInputType()));
      typeName = type == VESK_PARAM_STRUCT ? member->GetInputExtraTypeGUID() : member->GetTypeName();
    } else {
      const tagVeskPitEntry* entry = pitEntryOfIndex(index);
      if (!entry) return 0;
      type = static_cast<VESK_PARAM_TYPE>(entry->type);
      typeName = entry->typeName;
    }
    // Entries for plain types may carry no name; these two get one so that the caller can rely on
    // the name.
    if (typeName.IsEmpty() && type == VESK_PARAM_BYTE_BOOL) typeName = "BYTE";
    if (typeName.IsEmpty() && type == VESK_PARAM_WORD) typeName = "WORD";
    typeName.MakeUpper();
    // The flag is only ever raised here, never cleared, so the caller must set it to false first.
    if (isFunctionBlock && IsFunctionBlockType(typeName)) *isFunctionBlock = true;
    return 1;
  }
  const HVariableEntry* entry = VariableEntryOf(declared->GetDeclIndex());
  if (!entry) return 0;
  switch (entry->m_dataTypeCode) {
    case 43:
    case 44:
      typeName = entry->m_enumSubtypeGUID;
      type = VESK_PARAM_STRUCT;
      return 1;
    case 13:
    case 30:
      // A BYTE array is answered without a type.
      if (entry->m_dimensionCount == 0) {
        typeName = "BYTE";
        type = VESK_PARAM_BYTE_BOOL;
      }
      return 1;
    case 14:
    case 31:
      typeName = "WORD";
      type = VESK_PARAM_WORD;
      return 1;
    default: {
      // The entry is const, so the proxy holder is built on a local copy.
      HVariableEntry copy = *entry;
      FBProxyFromHVariableEntry holder(copy, m_document);
      ITolvFBInstanceProxy* instance = holder.Get();
      if (!instance) return 0;
      BSTR name = nullptr;
      if (FAILED(instance->GetTypeName(&name)) || !name) return 0;
      typeName = CString(logic_compiler::vesk::TakeBstr(name).c_str());
      // Only code 32 sets a type here; other codes return their type name with type still at 0xFF.
      if (entry->m_dataTypeCode == 32) type = VESK_PARAM_FB;
      if (isFunctionBlock && IsFunctionBlockType(typeName)) *isFunctionBlock = true;
      return 1;
    }
  }
}

// A name counts as a function block type when the document has a declaration for it and that
// declaration yields an instance proxy. The checks run left to right, so the declaration is tested
// for null before it is used.
bool EVesk_Compiler::IsFunctionBlockType(const CString& typeName) const {
  if (!m_document || typeName.IsEmpty()) return false;
  logic_compiler::vesk::Bstr name(typeName.GetString());
  ComPtr<ITolvDeclaration> declaration;
  ComPtr<ITolvFBInstanceProxy> instance;
  return SUCCEEDED(m_document->GetDeclaration(name.get(), declaration.ReleaseAndGetAddressOf())) &&
         declaration &&
         SUCCEEDED(declaration->GetInstanceProxy(instance.ReleaseAndGetAddressOf())) && instance;
}

// Leaves its output arguments untouched, so an extended operand ends as one without a known type
// and no error is reported.
int EVesk_Compiler::GetDataTypeForExtendedElement(HVariable*, VESK_PARAM_TYPE&, CString&, bool*) {
  // The stand-in document offers no type lookup by name.
  return 0;
}

// Codes outside the five listed need no resolving and return 1 at once. For the five, the first
// input operand is checked and the result is 0, with code unchanged.
int EVesk_Compiler::ResolveBinaryCode(unsigned short& code, HInstructionDefinition* def, int row,
                                      int column) {
  if (code != 612 && code != 555 && code != 613 && code != 556 && code != 626) return 1;
  // Code 626 has its first input one row lower: for a box at row 3, column 6 the operand is read
  // at row 5, column 5, for the other codes at row 4, column 5.
  const int s = code == 626 ? 1 : 0;
  CString name;
  VESK_PARAM_TYPE type = VESK_PARAM_BIT;
  bool fb = false;
  ELadderElement* first = CellAt(row + 1 + s, column - 1);
  if (!first) {
    // The definition may be null; the missing operand is then reported without an identifier.
    const HOperandDetails* d = def ? def->GetInputOperandDetails(0) : nullptr;
    ProcessError(d ? d->GetIdentifier() : nullptr, TOLV_MISSING_INPUT_OPERAND, row + 1 + s,
                 column - 1, -1);
    return 0;
  }
  // A function block instance is refused as operand. An operand whose type cannot be found is not
  // reported here, as the condition needs both an answer and the flag.
  if (GetDataTypeForElement(first, name, type, &fb, row + 1 + s, column - 1, true) && fb) {
    ProcessError(true, nullptr, TOLV_MISSING_OR_INVALID_OPERAND, row + 1 + s, column - 1, -1,
                 VESK_BLOCK_LADDER, nullptr);
    return 0;
  }
  // The document's type library is needed for the retyping; the stand-in
  // document has none, so the box stops here without a report.
  return 0;
}
