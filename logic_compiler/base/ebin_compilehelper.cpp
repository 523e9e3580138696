// logic_compiler (library): EBin_Compile_Helper: construction,
// initialisation, instruction cache, instruction data, function groups,
// highest references, block bookkeeping, company field and memory areas.
// Address encoding, debug listing, checksums, fix-ups and archives are in
// the ebin_compilehelper_*.cpp sources beside this one.
#include "base/ebin_compilehelper.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/ebin_addresstables.h"
#include "base/ebin_compilehelper_faults.h"
#include "base/ebin_ids.h"
#include "base/ebin_language.h"

using logic_compiler::InternalError;
using logic_compiler::kUnitCompileHelper;
using namespace logic_compiler::compile_helper;

namespace {

using logic_compiler::ebin_ids::kMessageCompanyField;
constexpr int kCompanyFieldChars = 3;
// The one id whose function group can depend on an operand: SetFunctionGroupUsedForThisInstruction
// looks at its third operand before falling back on the definition's group.
constexpr MoxInstrId kGroup6Instruction = 261;
// Group g owns the bit 0x80000000 >> (g - 1), so 32 is the last number that still has a bit in a
// 32-bit mask (bit 0).
constexpr int kMaxGroupNumber = 32;
// Generation 2's %S holds 128 bits, as %SA, %SB and %SC do (the address
// checks measure it so).
constexpr DWORD kSystemBitsOfGeneration2 = 128;

// ORDER AREA: the base tables are indexed by the bit number of the area.
struct AreaBases {
  MoxMemoryRangeEnum area;
  // Bit and word bases are kept apart per generation; one generation's pair of columns goes into
  // the tables at a time.
  DWORD bitGen3, bitGen2, wordGen3, wordGen2;
};
// Zero doubles as a real base: generation 3's word base of MOX_R is 0 too, so a test against
// kNoBase has to let MOX_R through separately.
constexpr DWORD kNoBase = 0;
constexpr AreaBases kBases[] = {
    {MOX_I, 0x80000, 0x000, 0x80000, 0x8010},         {MOX_Q, 0x90000, 0x200, 0x90000, 0x8050},
    {MOX_AI, kNoBase, kNoBase, 0x10000, 0x5410},      {MOX_AQ, kNoBase, kNoBase, 0x20000, 0x5010},
    {MOX_M, 0xA0000, 0x400, 0xA0000, 0x8090},         {MOX_R, kNoBase, kNoBase, 0x00000, 0x0010},
    {MOX_G, 0xC0000, 0x900, 0xC0000, 0x8130},         {MOX_T, 0xB0000, 0x800, 0xB0000, 0x8110},
    {MOX_S, 0xD0180, 0xF80, 0xD0030, 0x8200},         {MOX_SA, 0xD0000, 0xE00, 0xD0000, 0x81D0},
    {MOX_SB, 0xD0080, 0xE80, 0xD0010, 0x81E0},        {MOX_SC, 0xD0100, 0xF00, 0xD0020, 0x81F0},
    {MOX_CONST, kNoBase, kNoBase, 0x100000, 0x10000},
};

// Gives -1 for 0 and for a value of several bits, since the comparison is with the whole value:
// 0x4 gives 2, 0x6 gives -1.
int BitNumber(MoxMemoryRangeEnum area) {
  for (int i = 0; i < 32; ++i)
    if (static_cast<DWORD>(area) == (1u << i)) return i;
  return -1;
}

// ORDER SLOT: area to highest-reference slot.
struct SlotRow {
  MoxMemoryRangeEnum area;
  int slot;
};
// The slot numbers are part of the file format: the block-file reader finds an area's word at
// twice its slot behind kHdrHighestRefs. The gaps in the numbering therefore have to stay.
constexpr SlotRow kSlots[] = {
    {MOX_I, 0},
    {MOX_Q, 1},
    {MOX_M, 2},
    {MOX_S, 4},
    {MOX_SA, 5},
    {MOX_SB, 6},
    {MOX_SC, 7},
    {MOX_G, 8},
    {MOX_T, 19},
    {MOX_L, 20},
    {MOX_P, 21},
    {MOX_R, 22},
    {MOX_AI, 23},
    {MOX_AQ, 24},
    {MOX_W, 29},
    {MOX_SYM_40000000, 32},
    {MOX_SYM_80000000, 33},
    {MOX_SYM_4096, 34},
    {MOX_SYM_8192, 35},
};

// kSlots by the bit number of the area: -1 for an area without a slot.
constexpr std::array<signed char, 32> kSlotByBit = [] {
  std::array<signed char, 32> table{};
  // -1 has to be filled in first, because 0 is a real slot (MOX_I) and a zeroed table would send
  // unlisted areas there.
  table.fill(-1);
  for (const auto& row : kSlots) {
    const auto bits = static_cast<std::uint32_t>(row.area);
    // The table is built at compile time, so reaching this throw stops the build instead of
    // raising an exception. It also keeps a 0 from reaching countr_zero, which would give 32, one
    // past the table.
    if (bits == 0 || (bits & (bits - 1)) != 0) throw "an area of the slot table is one bit";
    table[static_cast<std::size_t>(std::countr_zero(bits))] = static_cast<signed char>(row.slot);
  }
  return table;
}();

}  // namespace

// Prepares just the group masks and the two settings; the base tables, password buffer and highest
// references wait for Initialize. A null set is reported here, but the object still comes into
// being, and Initialize refuses it again.
EBin_Compile_Helper::EBin_Compile_Helper(HInstructionSet* set, int generation3)
    : m_bGeneration3(generation3 ? 1 : 0), m_pInstructionSet(set) {
  // Groups count from 1 and take bits from the top down: group 1 is 0x80000000, group 2 is
  // 0x40000000. Starting at 0 would shift by -1.
  for (int g = 1; g < kGroupMaskCount; ++g) m_dwGroupMasks[g] = 0x80000000u >> (g - 1);
  if (!set) Fail(m_pReporter.get(), kNoInstructionSet);
}

// Takes no instruction set, and Initialize fails for as long as there is none. The reporter is
// made at once, with a non-throwing new, so that running out of memory is reported and does not
// leave the constructor as an exception.
EBin_Compile_Helper::EBin_Compile_Helper() {
  for (int g = 1; g < kGroupMaskCount; ++g) m_dwGroupMasks[g] = 0x80000000u >> (g - 1);
  m_pReporter.reset(new (std::nothrow) EBin_ErrorReporter());
  if (!m_pReporter) logic_compiler::ReportOutOfMemory(nullptr);
}

EBin_Compile_Helper::~EBin_Compile_Helper() = default;

// Needs both tables allocated. It lays the current generation's column of kBases over zeroed
// tables, so areas without a row read as kNoBase and nothing survives from an earlier fill for the
// other generation.
void EBin_Compile_Helper::FillBaseTables() {
  std::memset(m_pBitBases.get(), 0, kBitBaseCount * sizeof(DWORD));
  std::memset(m_pWordBases.get(), 0, kWordBaseCount * sizeof(DWORD));
  for (const auto& row : kBases) {
    int i = BitNumber(row.area);
    if (i < kBitBaseCount) m_pBitBases[i] = m_bGeneration3 ? row.bitGen3 : row.bitGen2;
    if (i < kWordBaseCount) m_pWordBases[i] = m_bGeneration3 ? row.wordGen3 : row.wordGen2;
  }
  namespace addr = logic_compiler::address;
  const std::span<const DWORD> bits(m_pBitBases.get(), kBitBaseCount);
  const std::span<const DWORD> words(m_pWordBases.get(), kWordBaseCount);
  // The ends come after all the bases because AreaEnd is given the whole table, not one entry.
  for (int slot = 0; slot < kBitBaseCount; ++slot) m_dwBitEnds[slot] = addr::AreaEnd(bits, slot);
  for (int slot = 0; slot < kWordBaseCount; ++slot) m_dwWordEnds[slot] = addr::AreaEnd(words, slot);
}

// Clearing a vector keeps its capacity; shrink_to_fit asks for the memory back as well. The two
// flags must fall together with the vectors, or they would vouch for empty tables.
void EBin_Compile_Helper::DiscardFixupTables() {
  m_labelPositions.clear();
  m_labelPositions.shrink_to_fit();
  m_jumpPositions.clear();
  m_jumpPositions.shrink_to_fit();
  m_jumpLabels.clear();
  m_jumpLabels.shrink_to_fit();
  m_bLabelTableMade = false;
  m_bJumpTablesMade = false;
  m_lJumpOutOfReach = -1;
}

// Returns 1 on success and 0 after a report. A nonzero reset also renews the instruction cache,
// the fix-up tables and the highest references; with 0 those stay as they are, but the base tables
// and function groups start over either way.
int EBin_Compile_Helper::Initialize(int reset) {
  if (!m_pInstructionSet) return Fail(m_pReporter.get(), kNoInstructionSet);
  if (reset) {
    // Done before anything is discarded, so a failed lookup leaves the fix-up tables and highest
    // references of the earlier run in place.
    if (!CacheInstructions()) return 0;  // the cache has made the internal-error report
    DiscardFixupTables();
    m_pHighestRefs.reset();
    m_dwLogicFileBytes = 0;
  }
  try {
    if (!m_pReporter) m_pReporter = std::make_unique<EBin_ErrorReporter>();
    if (!m_pBitBases) m_pBitBases = std::make_unique<DWORD[]>(kBitBaseCount);
    if (!m_pWordBases) m_pWordBases = std::make_unique<DWORD[]>(kWordBaseCount);
    if (!m_pPassWordBytes) m_pPassWordBytes = std::make_unique<BYTE[]>(kPasswordBytes);
    if (reset) {
      if (!m_pHighestRefs)
        m_pHighestRefs = std::make_unique_for_overwrite<DWORD[]>(kHighestRefSlots);
      // The array was allocated without initial values. Zero means no reference yet, which
      // SetHighestReferenceUsed relies on, as it can just raise an entry.
      std::memset(m_pHighestRefs.get(), 0, kHighestRefSlots * sizeof(DWORD));
    }
  } catch (const std::bad_alloc&) {
    // The report has to come first, since the next statement frees the reporter it goes through.
    // Emptying the pointers lets the null checks above allocate afresh on another call.
    logic_compiler::ReportOutOfMemory(m_pReporter.get());
    m_pReporter.reset();
    m_pBitBases.reset();
    m_pWordBases.reset();
    m_pHighestRefs.reset();
    return 0;
  }
  FillBaseTables();
  m_dwFunctionGroups = StartGroups();
  m_bInitialized = 1;
  return 1;
}

// With reset 0 this is a plain query. With any other value it starts a new block: highest
// references, function groups, checksums, jump count and block type go back to their starting
// values, while the instruction cache and base tables stay.
int EBin_Compile_Helper::HelperIsInitialized(int reset) {
  if (!reset) return m_bInitialized;
  if (m_bInitialized) {
    // The trailing parentheses zero the new array. The old one is freed, so a pointer obtained
    // earlier from GetHighestReferenceUsedArray is no longer valid.
    m_pHighestRefs.reset(new (std::nothrow) DWORD[kHighestRefSlots]());
    m_dwFunctionGroups = StartGroups();
    m_dwLogicFileBytes = 0;
    if (!m_pHighestRefs) {
      logic_compiler::ReportOutOfMemory(m_pReporter.get());
      return 0;
    }
  }
  // From here GetCheckSums refuses until a checksum has been computed for the new block.
  m_bCheckSumsValid = 0;
  m_byCheckSum = 0;
  m_wCheckSum = 0;
  m_wJumpOrMcrCount = 0;
  // A block counts as main until SetPdtFileTypeMain is called with 0.
  m_eProgramBlockType = PROGRAM_BLOCK_MAIN;
  return m_bInitialized;
}

// Entry i of m_pCache answers to entry i of kCachedIds, so the two must keep the same order. One
// id the set does not know fails the whole call, and the cached flag is then not raised.
int EBin_Compile_Helper::CacheInstructions() {
  if (!m_pInstructionSet) return Fail(m_pReporter.get(), kNoInstructionSet);
  for (int i = 0; i < kDefinitionCacheSize; ++i) {
    HInstructionDefinition* def = nullptr;
    if (!m_pInstructionSet->QueryByID(kCachedIds[i], def) || !def)
      return Fail(m_pReporter.get(), kUnknownId);
    m_pCache[i] = def;
  }
  m_bInstructionsCached = 1;
  return 1;
}

// Changes the flag alone. The base and end tables keep the generation they were filled for until
// FillBaseTables runs again, as it does in Initialize; AddJumpOrMcr follows the new flag at once.
void EBin_Compile_Helper::SetKvtcFileType(int generation3) { m_bGeneration3 = generation3 ? 1 : 0; }

// ---- instruction data -------------------------------------------------------

DWORD EBin_Compile_Helper::GetInstrBinaryDword(MoxInstrId id) {
  HInstructionDefinition* def = nullptr;
  if (id < 0 || !m_pInstructionSet || !m_pInstructionSet->QueryByID(id, def) || !def)
    return InternalError(m_pReporter.get(), kNoBinaryCode, kUnknownId, kUnitCompileHelper);
  return def->GetBinaryCode();
}

// Reads the proxy's own definition without asking the instruction set, and also stores the code in
// the proxy, so the call changes its argument.
DWORD EBin_Compile_Helper::GetInstrBinaryDword(_InstructionProxy* proxy) {
  if (!proxy || !proxy->definition || proxy->id < 0)
    return InternalError(m_pReporter.get(), kNoBinaryCode, kNoDefinition, kUnitCompileHelper);
  proxy->binaryCode = proxy->definition->GetBinaryCode();
  return proxy->binaryCode;
}

// 0xFFFF is the failure value here and in the overload for a proxy, so it has to be ruled out
// before the result is used as a timer type.
WORD EBin_Compile_Helper::GetInstrTimerType(MoxInstrId id) {
  HInstructionDefinition* def = nullptr;
  if (id < 0 || !m_pInstructionSet || !m_pInstructionSet->QueryByID(id, def) || !def)
    return InternalError(m_pReporter.get(), static_cast<WORD>(0xFFFF), kUnknownId,
                         kUnitCompileHelper);
  return def->GetTimerType();
}

WORD EBin_Compile_Helper::GetInstrTimerType(_InstructionProxy* proxy) {
  if (!proxy || !proxy->definition || proxy->id < 0)
    return InternalError(m_pReporter.get(), static_cast<WORD>(0xFFFF), kNoDefinition,
                         kUnitCompileHelper);
  return proxy->definition->GetTimerType();
}

EProxyRules EBin_Compile_Helper::GetProxyRuleType(const _InstructionProxy* proxy) {
  if (!proxy || !proxy->definition || proxy->id < 0)
    return InternalError(m_pReporter.get(), PROXY_RULE_INVALID, kNoDefinition, kUnitCompileHelper);
  return proxy->definition->GetProxyRule();
}

// The reverse of GetInstrBinaryDword. Failure yields 0, not a negative number, and a definition
// with a negative id counts as a failure too.
MoxInstrId EBin_Compile_Helper::GetIdForFunctionWithBinaryCode(DWORD code) {
  HInstructionDefinition* def = nullptr;
  if (!m_pInstructionSet || !m_pInstructionSet->QueryByBinCode(code, def) || !def ||
      def->GetInstID() < 0)
    return InternalError(m_pReporter.get(), MoxInstrId{0}, kUnknownBinaryCode, kUnitCompileHelper);
  return def->GetInstID();
}

// ---- function groups ---------------------------------------------------------

DWORD EBin_Compile_Helper::GetGroupMask(int group) const {
  // A group outside the table gives 0, which adds nothing when combined into a mask.
  return group >= 0 && group < kGroupMaskCount ? m_dwGroupMasks[group] : 0;
}

// Adds the instruction's group to the block's mask; earlier groups stay. An invalid proxy or group
// number leaves the mask unchanged.
int EBin_Compile_Helper::SetFunctionGroupUsedForThisInstruction(_InstructionProxy* proxy) {
  if (!proxy || !proxy->definition || proxy->id < 0) return Fail(m_pReporter.get(), kNoDefinition);
  int g = proxy->definition->GetGroupNumber();
  if (proxy->id == kGroup6Instruction) {
    if (proxy->operandCount < 0 || proxy->operandCount > kMaxProxyOperands)
      return Fail(m_pReporter.get(), kOperandCountOutsideRecords);
    const _OperandProxy* third = proxy->operands[2];
    // Only the low 16 bits are compared: a constant 5 marks kGroup6 and returns without the
    // definition's group, whereas 0xFFFF or 0x1FFFF falls through to that group, as does a missing
    // or non-constant third operand.
    if (third && third->area == MOX_CONST && static_cast<WORD>(third->value) != 0xFFFF) {
      m_dwFunctionGroups |= kGroup6;
      return 1;
    }
  }
  if (g < 0 || g > kMaxGroupNumber) return Fail(m_pReporter.get(), kBadFunctionGroup);
  m_dwFunctionGroups |= m_dwGroupMasks[g];
  return 1;
}

// Replaces the whole mask instead of adding to it, so groups collected before the call are lost. A
// mask of 0 is refused.
int EBin_Compile_Helper::SetFunctionGroupUsedForThisBlock(DWORD mask) {
  if (mask == 0) return Fail(m_pReporter.get(), kNoFunctionGroups);
  m_dwFunctionGroups = mask;
  return 1;
}

int EBin_Compile_Helper::SetFunctionGroupsToIncludeSarnTimedInterupt() {
  m_dwFunctionGroups |= kGroupInterrupt;
  return 1;
}

int EBin_Compile_Helper::SetFunctionGroupsToIncludeSarnIOInterupt() {
  m_dwFunctionGroups |= kGroupInterrupt;
  return 1;
}

int EBin_Compile_Helper::SetMainForPeriodicSubroutine() {
  m_dwFunctionGroups |= kGroupPeriodicSubroutine;
  return 1;
}

int EBin_Compile_Helper::SetFunctionGroupsForExternalCBlock() {
  // An assignment, unlike the three setters above: bits they added earlier are dropped, so they
  // must follow this call if both are wanted.
  m_dwFunctionGroups = kGroupsExternalC;
  return 1;
}

// ---- highest references --------------------------------------------------------

int EBin_Compile_Helper::HighestReferenceSlot(MoxMemoryRangeEnum area) {
  const auto bits = static_cast<std::uint32_t>(area);
  // Taking 1 away and combining clears the lowest set bit, so anything left means several areas: 6
  // & 5 is 4, hence -1. The test for 0 keeps the lookup below inside its 32 entries.
  if (bits == 0 || (bits & (bits - 1)) != 0) return -1;  // one area, one bit
  return kSlotByBit[std::countr_zero(bits)];
}

// Keeps the maximum per area: references 5, 3 and 9 in turn leave 9. Reference 0 is refused
// because 0 marks an unused area, and so is an area without a slot, such as MOX_CONST.
int EBin_Compile_Helper::SetHighestReferenceUsed(MoxMemoryRangeEnum area, DWORD reference) {
  int slot = HighestReferenceSlot(area);
  if (!m_pHighestRefs) return Fail(m_pReporter.get(), kNoHighestReferences);
  if (reference == 0 || slot < 0) return Fail(m_pReporter.get(), kNoHighestSlot);
  if (reference > m_pHighestRefs[slot]) m_pHighestRefs[slot] = reference;
  return 1;
}

// Builds its own base tables for the generation asked for, so the answer does not depend on any
// helper's state and the block-file reader can check a header with it. 0 means the area has no
// limit to check against; the reader then demands a word of 0.
DWORD EBin_Compile_Helper::HighestReferenceOfArea(MoxMemoryRangeEnum area, int generation3) {
  namespace addr = logic_compiler::address;
  const int slot = addr::SlotOfArea(static_cast<std::uint32_t>(area));
  if (slot < 0 || area == MOX_CONST) return 0;
  DWORD bits[kBitBaseCount] = {}, words[kWordBaseCount] = {};
  for (const auto& row : kBases) {
    const int i = BitNumber(row.area);
    if (i >= 0 && i < kBitBaseCount) bits[i] = generation3 ? row.bitGen3 : row.bitGen2;
    if (i >= 0 && i < kWordBaseCount) words[i] = generation3 ? row.wordGen3 : row.wordGen2;
  }
  // Measured as the address checks measure it: a bit area by its bits and
  // by its bytes (an operand addressed by bytes records its last bit), a
  // register area by its bytes; generation 2's %S holds 128 bits.
  const auto wordUnits = [&] { return addr::AreaEnd(words, slot) - words[slot]; };
  DWORD units = 0;
  if (addr::HasBitBase(static_cast<std::uint32_t>(area))) {
    // The larger of the two measures wins, since a reference recorded either way must pass. The
    // byte span is capped before it is multiplied by 8.
    units = std::max<DWORD>(addr::AreaEnd(bits, slot) - bits[slot],
                            8 * std::min<DWORD>(wordUnits(), addr::kMaxAreaSpan));
    if (!generation3 && area == MOX_S) units = kSystemBitsOfGeneration2;
  } else if (words[slot] != kNoBase || area == MOX_R) {
    // Two bytes make one register, so a span of 100 bytes gives 50 references.
    units = wordUnits() / 2;
  }
  return std::min<DWORD>(units, addr::kMaxReference);
}

// The helper keeps ownership. The pointer holds until a nonzero reset in Initialize or
// HelperIsInitialized replaces the array.
DWORD* EBin_Compile_Helper::GetHighestReferenceUsedArray() {
  if (!m_pHighestRefs)
    return InternalError(m_pReporter.get(), static_cast<DWORD*>(nullptr), kNoHighestReferences,
                         kUnitCompileHelper);
  return m_pHighestRefs.get();
}

// The caller must supply kHighestRefSlots words. They overwrite the recorded values, even larger
// ones, and are copied one by one because each 16-bit word widens to a DWORD.
int EBin_Compile_Helper::SetHighestReferenceUsedArray(const WORD* words) {
  if (!words) return Fail(m_pReporter.get(), kNoArgument);
  if (!m_pHighestRefs) return Fail(m_pReporter.get(), kNoHighestReferences);
  for (int i = 0; i < kHighestRefSlots; ++i) m_pHighestRefs[i] = words[i];
  return 1;
}

// ---- block bookkeeping -------------------------------------------------------------

void EBin_Compile_Helper::SetPdtFileTypeMain(int main) {
  m_eProgramBlockType = main ? PROGRAM_BLOCK_MAIN : PROGRAM_BLOCK_SUBROUTINE;
}

int EBin_Compile_Helper::AddJumpOrMcr() {
  // Generation 3 blocks keep no such count; the call still succeeds, so callers need not ask for
  // the generation.
  if (!m_bGeneration3) ++m_wJumpOrMcrCount;
  return 1;
}

// The text lives in m_strCompanyField, so the pointer is good until the next call reloads it. The
// default passes the same length check as a loaded string, and a wrong length gives null.
const char* EBin_Compile_Helper::GetCompanyNameField() {
  if (!logic_compiler::LoadModuleString(kMessageCompanyField, m_strCompanyField))
    m_strCompanyField = kDefaultCompany;
  if (m_strCompanyField.GetLength() != kCompanyFieldChars)
    return InternalError(m_pReporter.get(), static_cast<const char*>(nullptr),
                         kCompanyFieldNotThreeLetters, kUnitCompileHelper);
  return m_strCompanyField.GetString();
}

int EBin_Compile_Helper::GetCheckSums(BYTE& checksumByte, WORD& checksumWord) {
  // On failure both outputs keep whatever the caller had in them.
  if (!m_bCheckSumsValid) return Fail(m_pReporter.get(), kChecksumsNotComputed);
  checksumByte = m_byCheckSum;
  checksumWord = m_wCheckSum;
  return 1;
}

// ---- memory areas ----------------------------------------------------------------------

// ---- block lock ----------------------------------------------------------------------------

int EBin_Compile_Helper::SetPassWordBytes(const BYTE* bytes) {
  // Exactly kPasswordBytes bytes are read, so the source must be at least that long. The buffer
  // they go to is made by Initialize, which has to run first.
  if (!bytes) return Fail(m_pReporter.get(), kNoArgument);
  if (!m_pPassWordBytes) return Fail(m_pReporter.get(), kNotInitialized);
  std::memcpy(m_pPassWordBytes.get(), bytes, kPasswordBytes);
  return 1;
}

// ---- word operand read back as a bit ------------------------------------------------------

int EBin_Compile_Helper::ConvertKvtc3WordProxyToBit(_OperandProxy* operand) {
  // Works by a round trip: the operand is encoded as a word address, and that same address is then
  // decoded as a bit offset back into the operand. The decoding must not run if the encoding
  // failed, as address would hold no usable value.
  if (!operand) return Fail(m_pReporter.get(), kNoOperand);
  DWORD address = 0;
  if (!ComputeWordOffsetForPlc(operand, address, 0))
    return Fail(m_pReporter.get(), kAddressNotConverted);
  if (!DecipherBitOffsetFromPlc(operand, address))
    return Fail(m_pReporter.get(), kAddressNotConverted);
  return 1;
}
