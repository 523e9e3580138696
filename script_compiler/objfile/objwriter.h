// Script compiler (library), object file layer: ActionFile, the writer of
// the object file (".obs") of one compile: header, code blocks of action
// records, variable tables, extern, prototype, typedef and fix-up tables,
// the debug section, the block table and the checksum. One object file is
// open at a time (one compile per process), so these are free operations
// over one process-wide state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/state.h"

namespace pvrc::objfile {

class DebugCollector;

// Layout of the header (offsets from the start of the file).
namespace Header {
constexpr uint32_t kSize = 256;
constexpr uint16_t kSignature1 = 0x4F48;
constexpr uint16_t kSignature2 = 0xC9F3;
constexpr const char* kVersion = "v3.99.002";
constexpr uint32_t kVersionAt = 4;
constexpr uint32_t kMakerAt = 16;
constexpr uint32_t kMakerSize = 80;
// The maker text the maker field holds (linked files carry it too).
constexpr const char* kMakerText = "script_compiler object writer";
constexpr uint32_t kHeaderSizeAt = 96;
constexpr uint32_t kBlockCountAt = 98;
constexpr uint32_t kMagic665At = 100;
constexpr uint32_t kOneAt = 104;
constexpr uint32_t kChecksumFlagAt = 108;
constexpr uint16_t kChecksumFlag = 0x1234;
constexpr uint32_t kChecksumAt = 112;
constexpr uint32_t kNumbersAt = 116;
constexpr uint32_t kFirstBlockAt = 120;
constexpr uint32_t kStringsAt = 124;
constexpr uint32_t kVariantsAt = 128;
constexpr uint32_t kExternsAt = 132;
constexpr uint32_t kPrototypesAt = 136;
constexpr uint32_t kTypedefsAt = 140;
constexpr uint32_t kFixupsAt = 144;
constexpr uint32_t kDebugAt = 148;
constexpr uint32_t kBitmapAt = 152;
constexpr uint32_t kBitmapSize = 64;  // one bit per opcode 0 to 511
constexpr uint32_t kBlockTableAt = 216;
}  // namespace Header

constexpr uint16_t kMaxOpcode = 511;
// The items of a table that a 16-bit index names, where 0xFFFF means none
// (a function without code, a variant without a typedef): code blocks,
// variables, externals.
constexpr uint32_t kMaxIndexed = 0xFFFE;
// Plain 16-bit counts, which no index names, hold every value they can:
// the actions of a code block and the entries of the fix-up table.
constexpr uint32_t kMaxActions = 0xFFFF;
constexpr uint32_t kMaxFixups = 0xFFFF;

enum FixupKind : uint8_t {
  FixFunction = 0,
  FixVariant = 1,
  FixString = 2,
  FixNumber = 3,
  FixTypedef = 4,
};

enum OperandTag : uint8_t {
  TagString = 4,
  TagNumber = 5,
  TagStringLiteral = 6,
  TagInteger = 7,
  TagVariant = 8,
};

// Variant table entries (code, extra): an OBJECT or structure variable has
// code kVariantStructure with the structure's typedef index as its extra
// (kNoTypedef for OBJECT); an array kVariantArray plus its element class
// with the element count; a VARIANT code kVariantPlain with kNoTypedef.
inline constexpr uint16_t kVariantPlain = 0;
inline constexpr uint16_t kVariantStructure = 9;
inline constexpr uint16_t kVariantArray = 8192;
inline constexpr uint16_t kArrayOfNumbers = 3;
inline constexpr uint16_t kArrayOfStrings = 8;
inline constexpr uint16_t kArrayOfVariants = 12;
inline constexpr uint16_t kNoTypedef = 0xFFFF;

// Typedef table: the field type code of a nested structure.
inline constexpr uint8_t kFieldStructure = 9;

// Prototype table: the flag byte of a record, and the function number of a
// function not defined in its object (and of every DLL function).
inline constexpr uint8_t kProtoDll = 0x01;
inline constexpr uint8_t kProtoScript = 0x02;
inline constexpr uint8_t kProtoUnusedExternal = 0x04;  // the flag byte is the whole record
inline constexpr uint8_t kProtoExported = 0x08;
inline constexpr uint8_t kProtoCdecl = 0x10;
inline constexpr uint8_t kProtoGet = 0x20;
inline constexpr uint8_t kProtoPut = 0x40;
inline constexpr uint8_t kProtoVarargs = 0x80;
inline constexpr uint16_t kNoFunction = 0xFFFF;

// Action records whose second word is an index rather than an operand
// count: a typedef index (structure member access) and a function index
// (the two calls).
inline constexpr uint16_t kOpStructDeref = 28;
inline constexpr uint16_t kOpDllCall = 32;
inline constexpr uint16_t kOpScriptCall = 33;

struct CodeBlocks {
  uint32_t count = 0;             // closed blocks
  uint32_t open = Header::kSize;  // offset of the open block's count word
  uint32_t actions = 0;           // actions in the open block
  uint32_t lastarg = 0xFFFFFFFF;  // argument of the last counted action
};

namespace ActionFile {
// Stages the file (a temporary beside the target, which stays as it was
// until close) and writes the provisional header and the first count word;
// when the file cannot be created or the target is no regular file, nothing
// is open and the failure is 8504 naming the file with the reason.
Result<> open(const char* path, uint32_t flags = 0);
bool isopen();
uint32_t offset();
CodeBlocks& blocks();
// The collector that counts actions (null without debug information).
void setcollector(DebugCollector* collector);

bool putaction(uint16_t opcode, uint16_t second, uint16_t target);
// The bytes of the compiler's operands and tables (compiler/emit.h) as
// they go: a byte, a little-endian word, a name (a length
// byte, cut to 255, a zero byte and the characters), bytes as they stand.
bool putbyte(uint8_t value);
bool putword(uint16_t value);
bool putname(const char* name);
bool putbytes(const void* data, std::size_t n);
// The fix-up kind of an operand that takes none (compiler/emit.h).
constexpr int kNoFixup = -1;
// A field of the header (Header::k...At), written at close.
void setheader16(uint32_t at, uint16_t value);
void setheader32(uint32_t at, uint32_t value);
bool putfixup(uint32_t offset, uint8_t kind);
bool patch32(uint32_t offset, uint32_t value);
bool patch16(uint32_t offset, uint16_t value);
bool countaction(uint32_t argument);
bool newblock();

// End of the compile, in this order (the compiler's tables, written by
// compiler/emit.h, after the block count).
void storeblockcount();
bool putfixuptable();
bool putdebuginfo(DebugCollector* collector, bool noerrors);
bool putblocktable();
// Writes the whole object to the temporary and puts it in place of the
// target. Refused (fatal 8504, the target left as it was) when the target
// is one of the files the compile read; a write failure is the fatal 8501
// naming the file and the system's reason; a stop drops the object.
bool close();
// Drops the object (compile stopped or failed): the temporary goes, an
// earlier object under the target's name stays as it was.
void discard();

// The checksum over a whole object file image (bytes 108 to 115 as zero).
uint32_t checksum(const uint8_t* data, std::size_t size);
}  // namespace ActionFile

}  // namespace pvrc::objfile
