// logic_compiler (library): EVesk_Compiler, the data flow between boxes
// of one rung (slots of the wire area, given back when on top) and the
// data-initialisation blocks of data-init boxes.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/ebin_ids.h"
#include "data/ladder.h"
#include "sorn/sorn.h"
#include "sorn/sorn_ladder.h"
#include "sorn/sorn_real.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesktypes/evesk_slotvalue.h"
#include "vesktypes/evesk_symbolsizes.h"
#include "vesk/report/evesk_report_helpers.h"

using logic_compiler::ebin_ids::kIdDataInitAscii;
using logic_compiler::ebin_ids::kIdDataInitComm;
using logic_compiler::ebin_ids::kIdDataInitDword;
using logic_compiler::ebin_ids::kIdDataInitDwordWords;
using logic_compiler::ebin_ids::kIdDataInitInt;
using logic_compiler::ebin_ids::kIdDataInitLong;
using logic_compiler::ebin_ids::kIdDataInitReal;
using logic_compiler::ebin_ids::kIdDataInitUint;
using logic_compiler::ebin_ids::kIdDataInitWord;
using logic_compiler::ebin_ids::kIdDataInitZeros;
using logic_compiler::vesk::FitSlotValue;
using logic_compiler::vesk::SlotFit;
using logic_compiler::vesk::SlotTypeName;
using logic_compiler::vesk::SlotValue;
using logic_compiler::vesk::SlotValueOfBits;
using logic_compiler::vesk::SlotValueText;
using logic_compiler::vesk::getSegSelector;

namespace {

// The largest ASCII initialisation (characters).
constexpr std::size_t kMaxAsciiInit = 1024;
// The block's length travels as 16 bits.
constexpr std::size_t kMaxInitBlock = 0xFFFF;

// The data type of a numeric table's items: the output of its box, as
// the database gives it; -1 when it gives none.
int TableItemType(MoxInstrId id) {
  const HInstructionDefinition* def = SornGetInstructionDef(id);
  const HOperandDetails* out = def ? def->GetOutputOperandDetails(0) : nullptr;
  return out ? static_cast<int>(out->GetDataType()) : -1;
}

std::size_t TableItemCount(const _HDATAINITNUMERIC& record) {
  return record.values.size() + record.reals.size();
}

// The text of real item r as written; null when the table kept none.
const std::string* RealItemText(const _HDATAINITNUMERIC& record, std::size_t r) {
  return record.realTexts.size() == record.reals.size() ? &record.realTexts[r] : nullptr;
}

// Item i of a table of the data type type: its integers, then its reals.
// A real item written as text is read from its text to the nearest value
// of the table's type (a REAL's float, an LREAL's double) by the one real
// reader; a text whose nearest value is beyond the type, or 0 for a number
// that is not, is no value the type holds (NaN).
SlotValue TableItem(const _HDATAINITNUMERIC& record, std::size_t i, int type) {
  if (i < record.values.size()) return SlotValue::Integer(record.values[i]);
  const std::size_t r = i - record.values.size();
  const std::string* text = RealItemText(record, r);
  if (!text || (type != DT_REAL && type != DT_LREAL)) return SlotValue::Real(record.reals[r]);
  std::uint64_t bits = 0;
  const int bytes = type == DT_REAL ? 4 : 8;
  if (sorn::ReadNearestReal(*text, bytes, bits) != sorn::RealRead::kRead)
    return SlotValue::Real(std::numeric_limits<double>::quiet_NaN());
  return SlotValueOfBits(bits, bytes, bytes == 4 ? kConstFormatReal : kConstFormatLReal, false);
}

// Item i as messages name it: a real as written, else its value.
std::string TableItemText(const _HDATAINITNUMERIC& record, std::size_t i, const SlotValue& value) {
  if (i >= record.values.size())
    if (const std::string* text = RealItemText(record, i - record.values.size())) return *text;
  return SlotValueText(value);
}

// The bytes of a data-initialisation table of each kind into block;
// false (block empty) for one whose length does not fit 16 bits or text
// that is no conversion. A numeric table's items are of the data type
// type (the box's output), itemSize bytes each.
bool getDataInitData(const _HDATAINITNUMERIC& record, unsigned short itemSize, int type,
                     std::vector<BYTE>& block) {
  // Each item as the table's type holds it (checkDataInitItems has said
  // that every one fits), itemSize bytes.
  const std::size_t n = TableItemCount(record);
  if (n * itemSize > kMaxInitBlock) return false;
  block.assign(n * itemSize, 0);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t bits = 0;
    int width = 0;
    FitSlotValue(type, TableItem(record, i, type), bits, width);
    for (unsigned b = 0; b < itemSize; ++b)
      block[i * itemSize + b] = static_cast<BYTE>((bits >> (8 * b)) & 0xFF);
  }
  return true;
}

bool getDataInitComm(const _HDATAINITCOMM& record, std::vector<BYTE>& block) {
  // Count, flag, segment, offset (%I and %Q: the byte of the 1-based bit
  // reference's field shifted right by 3; others the reference less 1),
  // the two settings and the values, 16 bits each.
  const std::size_t n = record.values.size();
  if (12 + 2 * n > kMaxInitBlock) return false;
  block.clear();
  block.reserve(12 + 2 * n);
  auto put = [&](unsigned v) {
    block.push_back(static_cast<BYTE>(v & 0xFF));
    block.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
  };
  put(static_cast<unsigned>(n));
  put(record.flag ? 1u : 0u);
  put(getSegSelector(record.area));
  put(record.area == MOX_I || record.area == MOX_Q ? record.offset >> 3u
                                                   : static_cast<WORD>(record.offset - 1u));
  put(record.setting1);
  put(record.setting2);
  for (WORD v : record.values) put(v);
  return true;
}

bool getDataInitAscii(const _HDATAINITASCII& record, std::vector<BYTE>& block) {
  // The text's bytes, padded with blanks up to the declared length.
  const int converted = SornConvAsciiToBinary(record.text.GetString(), nullptr, nullptr);
  if (converted < 0 || static_cast<std::size_t>(converted) > kMaxAsciiInit ||
      record.length > kMaxAsciiInit)
    return false;
  block.assign(std::max<std::size_t>(static_cast<std::size_t>(converted), record.length), 0x20);
  SornConvAsciiToBinary(record.text.GetString(), nullptr, block.data());
  return true;
}

void getDataInitZarn(const _HDATAINITZARN& record, std::vector<BYTE>& block) {
  block.assign(30, 0);
  std::memcpy(block.data(), record.bytes.data(), std::min<std::size_t>(24, record.bytes.size()));
}

}  // namespace

int EVesk_Compiler::getPendingDataFlowFunctionIndex(int row, int column) const {
  for (std::size_t i = 0; i < m_boxes.pendingDataFlows.size(); ++i)
    if (m_boxes.pendingDataFlows[i].row == row && m_boxes.pendingDataFlows[i].column == column)
      return static_cast<int>(i);
  return -1;
}

bool EVesk_Compiler::HasRungWalk() const { return m_boxes.rungWalk != nullptr; }

void EVesk_Compiler::keepRungWalk(EVeskRungWalk* walk, void (*deleter)(EVeskRungWalk*)) {
  m_boxes.rungWalk = {walk, deleter};
}

void EVesk_Compiler::forgetDataFlows() {
  m_boxes.producedDataFlows.clear();
  m_boxes.pendingDataFlows.clear();
  m_boxes.inOutPatchPositions.clear();
}

void EVesk_Compiler::startRungDataFlow() {
  m_boxes.dataFlowTop = 0;
}

void EVesk_Compiler::endRungDataFlow() {
  // Most rungs leave both empty: those are not cleared again.
  if (!m_boxes.producedDataFlows.empty()) m_boxes.producedDataFlows.clear();
  if (!m_boxes.pendingDataFlows.empty()) m_boxes.pendingDataFlows.clear();
}

bool EVesk_Compiler::takeDataFlowFrom(int fromRow, int fromColumn, ELadderFunctionSegment* segment,
                                      ELadderFunctionHead* head, int row, int column, bool keep) {
  // The value the box at fromColumn gave on fromRow, whichever was given
  // last, goes to this input. A value kept for a further input stays the
  // newest given, so that the area's top is raised over it again when
  // this box gives back the space of what it read.
  auto& produced = m_boxes.producedDataFlows;
  auto record = std::find_if(produced.begin(), produced.end(), [&](const VESK_DF_RECORD& r) {
    return r.row == fromRow && r.column == fromColumn;
  });
  if (record == produced.end()) return false;
  const VESK_DF_RECORD value = *record;
  produced.erase(record);
  produced.push_back(value);
  takeDataFlowAtInput(segment, head, row, column, segment->GetPos());
  if (keep) produced.push_back(value);
  return true;
}

void EVesk_Compiler::recoverDataFlowSpace(VESK_PENDING_DF_ENTRY& entry, int index) {
  std::uint16_t last = 0;
  for (int i = index; i >= 0 && i < static_cast<int>(entry.records.size()); --i) {
    const VESK_DF_RECORD& r = entry.records[i];
    const std::uint16_t end = static_cast<std::uint16_t>(r.offset + (r.bytes & 0xFFFF));
    if (end == m_boxes.dataFlowTop) {
      last = m_boxes.dataFlowTop;
      m_boxes.dataFlowTop = static_cast<std::uint16_t>(r.offset);
    } else if (end != last) {
      break;
    }
  }
}

bool EVesk_Compiler::checkDataInitItems(MoxInstrId id, const _HDATAINITNUMERIC& record,
                                        unsigned short itemSize, int row, int column) {
  // Each item goes into the table's type (the box's output) by the slot
  // contract: written exactly, or the table is refused at the box.
  const int type = TableItemType(id);
  for (std::size_t i = 0; i < TableItemCount(record); ++i) {
    const SlotValue value = TableItem(record, i, type);
    std::uint64_t bits = 0;
    int width = 0;
    const SlotFit fit = FitSlotValue(type, value, bits, width);
    if (fit != SlotFit::kFits || width != itemSize) {
      const std::string what = TableItemText(record, i, value) + " (item " + std::to_string(i + 1) +
                               " of the " + SlotTypeName(type) + " table)";
      CString message;
      SornFormatError(TOLV_CONSTANT_WRONG_TYPE, 0, message, "s", what.c_str());
      ProcessError(true, message, TOLV_CONSTANT_WRONG_TYPE, row, column, -1, VESK_BLOCK_LADDER,
                   nullptr);
      return false;
    }
  }
  return true;
}

bool EVesk_Compiler::processDataInit(MoxInstrId id, HDataInit* buffer, int row, int column) {
  HDataInitRecord* record = buffer ? buffer->GetRecord() : nullptr;
  std::vector<BYTE> block;
  bool made = false, tooLarge = false;
  if (record) {
    auto* numeric = dynamic_cast<_HDATAINITNUMERIC*>(record);
    unsigned short item = 0;
    if (id == kIdDataInitWord || id == kIdDataInitInt || id == kIdDataInitUint) item = 2;
    if (id == kIdDataInitDword || id == kIdDataInitReal || id == kIdDataInitDwordWords) item = 4;
    if (id == kIdDataInitLong) item = 8;
    if (item && numeric) {
      if (!checkDataInitItems(id, *numeric, item, row, column)) return false;
      made = getDataInitData(*numeric, item, TableItemType(id), block);
      tooLarge = !made;
    } else if (id == kIdDataInitComm && dynamic_cast<_HDATAINITCOMM*>(record)) {
      // The table names %I and %Q by their byte: a start inside a byte
      // would name the byte after it.
      const auto& comm = *static_cast<_HDATAINITCOMM*>(record);
      if ((comm.area == MOX_I || comm.area == MOX_Q) &&
          !logic_compiler::vesk::BitBaseStartsByte(comm.offset)) {
        CString message;
        const std::string place = (comm.area == MOX_I ? "%I" : "%Q") + std::to_string(comm.offset);
        SornFormatError(TOLV_MUST_BE_BYTE_ALIGNED, 0, message, "s", place.c_str());
        ProcessError(true, message, TOLV_MUST_BE_BYTE_ALIGNED, row, column, -1, VESK_BLOCK_LADDER,
                     nullptr);
        return false;
      }
      made = getDataInitComm(comm, block);
      tooLarge = !made;
    } else if (auto* ascii = dynamic_cast<_HDATAINITASCII*>(record); id == kIdDataInitAscii && ascii) {
      // A text that is no conversion, or longer than a table holds, is
      // named at the box (the library would answer it with no memory).
      auto report = [&](long code, const std::string& what) {
        CString text;
        SornCreateError(static_cast<unsigned>(code), 0, text);
        std::string message = text.GetString();
        if (const std::size_t at = message.find("%s"); at != std::string::npos)
          message.replace(at, 2, what);
        ProcessError(true, message.c_str(), code, row, column, -1, VESK_BLOCK_LADDER, nullptr);
        return false;
      };
      HConvException exception;
      const int converted = SornConvAsciiToBinary(ascii->text.GetString(), &exception, nullptr);
      if (converted < 0) {
        return report(TOLV_VESK_BAD_TEXT_TABLE,
                      std::string("\"") + ascii->text.GetString() + "\", character " +
                          std::to_string(exception.position + 1) + ", " + exception.what);
      }
      // The text itself, or the length the box declares for it, longer
      // than a table holds: each named for what it is.
      if (static_cast<std::size_t>(converted) > kMaxAsciiInit)
        return report(TOLV_VESK_TEXT_TABLE_TOO_LONG, std::to_string(converted));
      if (static_cast<std::size_t>(ascii->length) > kMaxAsciiInit)
        return report(TOLV_VESK_TEXT_TABLE_LENGTH, std::to_string(ascii->length));
      made = getDataInitAscii(*ascii, block);
    } else if (id == kIdDataInitZeros && dynamic_cast<_HDATAINITZARN*>(record)) {
      getDataInitZarn(*static_cast<_HDATAINITZARN*>(record), block);
      made = true;
    }
  }
  if (!made) {
    // A table whose 16-bit length cannot hold it is refused as too large;
    // everything else without a block is the library's no-memory error.
    if (tooLarge)
      logic_compiler::vesk::HeaderFits(*this, kMaxInitBlock + 1,
                                       coordinator() ? coordinator()->blockName.GetString() : "",
                                       BlockType());
    else
      // No table of the box's kind (a drawing gives numbers and text
      // only): named at the box, not taken for a lack of memory.
      ProcessError(true, nullptr, TOLV_VESK_TABLE_NOT_DRAWN, row, column, -1, VESK_BLOCK_LADDER,
                   nullptr);
    return false;
  }
  // A table of no values initialises nothing: the box is refused at its
  // cell (a COMM table keeps its head of six words).
  if (block.empty()) {
    ProcessError(true, nullptr, TOLV_VESK_TABLE_EMPTY, row, column, -1, VESK_BLOCK_LADDER, nullptr);
    return false;
  }
  const auto length = static_cast<unsigned short>(block.size());
  const BYTE head[3] = {0x0A, static_cast<BYTE>(length & 0xFF), static_cast<BYTE>(length >> 8)};
  return WriteByteBuffer(head, 3, false) && WriteByteBuffer(block.data(), length, false);
}
