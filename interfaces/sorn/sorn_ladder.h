// Sorn instruction-set library (platform stand-in): the records that ladder
// elements carry (constants, data-initialisation buffers), the parser of
// instruction identifiers ("MOX_INSTR_<mnemonic>") and the block map that
// holds rung comments.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mfc/afx.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_types.h"

// Number formats of a constant.
inline constexpr int kConstFormatDecimal = 1;
inline constexpr int kConstFormatReal = 4;
inline constexpr int kConstFormatRealBySize = 5;
inline constexpr int kConstFormatLReal = 9;

// A typed constant: byte size, 64-bit value, number format, sign mark and
// the text it was made from.
class HConstant {
 public:
  virtual ~HConstant() = default;
  // Sets the constant from text (a decimal integer, or a decimal fraction
  // for the floating-point formats) with size bytes and format; nonzero
  // when the text is a number. The window argument is unused here.
  int Init(const char* text, int size, int flags, int format, void* window);
  int GetSize() const { return size_; }
  void SetSize(int size) { size_ = size; }
  std::uint64_t GetData() const { return data_; }
  void SetData(std::uint64_t data) { data_ = data; }
  int GetFormat() const { return format_; }
  void SetFormat(int format) { format_ = format; }
  bool IsSigned() const { return signed_; }
  void SetSigned(bool s) { signed_ = s; }
  const CString& GetText() const { return text_; }

 private:
  int size_ = 2;
  std::uint64_t data_ = 0;
  int format_ = kConstFormatDecimal;
  bool signed_ = false;
  CString text_;
};

// The constant of a ladder data cell or box length; an enumeration
// constant (format 10) names its enumeration type.
inline constexpr int kConstFormatEnum = 10;
class ELadderConstant : public HConstant {
 public:
  CString m_enumTypeName;
  // The text of a constant written with its size or format ("#0,2f1"), as
  // a drawing shows it; empty for one written plain.
  CString m_written;
  // A real written plainly ("0.1", "-2.5e3"): a value of the
  // type of the pin it goes to, read from m_written (the text as written)
  // at that type's width; the LREAL nearest it stands in data until then.
  bool m_realOfPlace = false;
};

// Data-initialisation records (the buffer of a data-init box). The caller
// allocates one with new; whoever takes it over deletes it.
struct HDataInitRecord {
  enum Kind { kNumeric = 1, kComm = 2, kAscii = 3, kZarn = 4 };
  virtual ~HDataInitRecord() = default;
  virtual Kind GetKind() const = 0;
  virtual std::unique_ptr<HDataInitRecord> Clone() const = 0;
};
struct _HDATAINITNUMERIC : HDataInitRecord {
  std::vector<std::int64_t> values;  // the items of an integer table
  std::vector<double> reals;         // the items of a REAL or LREAL table (a REAL's
                                     // as the double it widens to)
  std::vector<std::string> realTexts;  // each real item's text as written (when
                                       // the table was read from text)
  Kind GetKind() const override { return kNumeric; }
  std::unique_ptr<HDataInitRecord> Clone() const override {
    return std::make_unique<_HDATAINITNUMERIC>(*this);
  }
};
struct _HDATAINITCOMM : HDataInitRecord {
  WORD flag = 0;                       // non-zero: the table's flag word is 1
  MoxMemoryRangeEnum area = MOX_NONE;  // the memory the table is about
  WORD offset = 0;                     // its 1-based reference in the area
  WORD setting1 = 0, setting2 = 0;     // the two settings
  std::vector<WORD> values;
  Kind GetKind() const override { return kComm; }
  std::unique_ptr<HDataInitRecord> Clone() const override {
    return std::make_unique<_HDATAINITCOMM>(*this);
  }
};
struct _HDATAINITASCII : HDataInitRecord {
  WORD length = 0;  // characters
  CString text;
  Kind GetKind() const override { return kAscii; }
  std::unique_ptr<HDataInitRecord> Clone() const override {
    return std::make_unique<_HDATAINITASCII>(*this);
  }
};
struct _HDATAINITZARN : HDataInitRecord {
  static constexpr std::size_t kWords = 12;  // the table's 16-bit words
  std::vector<BYTE> bytes;                   // the words, low byte first
  Kind GetKind() const override { return kZarn; }
  std::unique_ptr<HDataInitRecord> Clone() const override {
    return std::make_unique<_HDATAINITZARN>(*this);
  }
};

// The text of an ASCII data-initialisation table converted to its bytes:
// characters as they stand, and '$' escapes as in IEC 61131-3 strings:
// "$$" a dollar, "$'" a quote, "$L" and "$N" a line feed, "$P" a form
// feed, "$R" a carriage return, "$T" a tab, "$hh" the byte of two
// hexadecimal digits. Returns the converted length; buffer (when not null)
// receives the bytes and must hold that many. A text that is not a
// conversion (a bad escape, a character outside 0x20..0x7E) gives -1 with
// what is wrong and its 0-based position in exception (when not null).
struct HConvException {
  int position = -1;
  std::string what;
};
int SornConvAsciiToBinary(const char* text, HConvException* exception, BYTE* buffer);

// The buffer of a data-init box: one record (or none), owned.
// The kind of table a data-initialisation box takes, by its instruction
// id (0 for an id that takes none).
inline int SornDataInitKind(MoxInstrId id) {
  if ((id >= 555 && id <= 559) || id == 583 || id == 733) return HDataInitRecord::kNumeric;
  if (id == 560) return HDataInitRecord::kComm;
  if (id == 561) return HDataInitRecord::kAscii;
  if (id == 562) return HDataInitRecord::kZarn;
  return 0;
}

class HDataInit {
 public:
  const HDataInitRecord* GetRecord() const { return record_.get(); }
  HDataInitRecord* GetRecord() { return record_.get(); }
  void SetRecord(std::unique_ptr<HDataInitRecord> record) { record_ = std::move(record); }

 private:
  std::unique_ptr<HDataInitRecord> record_;
};

// Maps instruction identifiers to ids of one instruction set.
class HInstructionDataParser {
 public:
  HInstructionDataParser(const char* text, HInstructionSet* set) : set_(set) { (void)text; }
  // The id whose identifier ("MOX_INSTR_" and the mnemonic in upper case)
  // is identifier; 0 when the set holds none.
  MoxInstrId ParseIDString(const char* identifier) const;

 private:
  HInstructionSet* set_;
};

// The rung comment of the block map: true and the text when the block
// (file name without extension) has a comment for that 1-based rung.
bool SornGetBlockMapObject(int rung, const char* block, CString& text);

namespace sorn {
// Fills the block map (tests and example hosts).
void SetBlockMapObject(const char* block, int rung, const char* text);
void ClearBlockMapObjects();
}  // namespace sorn
