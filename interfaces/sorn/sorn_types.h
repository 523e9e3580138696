// Sorn instruction-set library (platform stand-in): the scalar vocabulary of
// the instruction database shared by the document model and the compilers:
// instruction ids, memory areas, operand kinds, proxy rules, complex types,
// data types and variable indexes. Must not include other stand-ins.
#pragma once

#include <cstdint>

// Instruction id of the database; negative = invalid.
using MoxInstrId = std::int32_t;

// Memory area of an operand: one bit per area. ORDER AREA: the bit number of
// an area is its index in the address base tables of the compile helper.
enum MoxMemoryRangeEnum : std::uint32_t {
  MOX_NONE = 0,                    // none or bad area
  MOX_I = 0x1,                     // %I
  MOX_Q = 0x2,                     // %Q
  MOX_AI = 0x4,                    // %AI
  MOX_AQ = 0x8,                    // %AQ
  MOX_M = 0x10,                    // %M
  MOX_R = 0x20,                    // %R
  MOX_G = 0x40,                    // %G
  MOX_T = 0x80,                    // %T
  MOX_S = 0x100,                   // %S
  MOX_SA = 0x200,                  // %SA
  MOX_SB = 0x400,                  // %SB
  MOX_SC = 0x800,                  // %SC
  MOX_SYM_4096 = 0x1000,           // unnamed symbolic area with a highest-reference slot
  MOX_SYM_8192 = 0x2000,           // unnamed symbolic area with a highest-reference slot
  MOX_CONST = 0x4000,              // a constant
  MOX_SYS = 0x8000,                // %SYS
  MOX_GA = 0x10000,                // %GA
  MOX_GB = 0x20000,                // %GB
  MOX_GC = 0x40000,                // %GC
  MOX_GD = 0x80000,                // %GD
  MOX_GE = 0x100000,               // %GE
  MOX_FAULT = 0x200000,            // %FAULT
  MOX_L = 0x400000,                // %L
  MOX_P = 0x800000,                // %P
  MOX_WIRE = 0x1000000,            // the operand is a ladder wire (no memory)
  MOX_MISSING = 0x2000000,         // a missing operand
  MOX_PARAM = 0x4000000,           // parameter of a parameterised subroutine block
  MOX_W = 0x8000000,               // %W
  MOX_SYM_40000000 = 0x40000000u,  // unnamed symbolic area with a highest-reference slot
  MOX_SYM_80000000 = 0x80000000u,  // symbolic area; BOOL bit fields carry bit index -1
};

// How an operand is addressed or what constant it holds.
enum EProxyOperandType : std::uint32_t {
  PROXY_OP_NONE = 0,
  PROXY_OP_BOOL = 1,               // Boolean address (a single bit)
  PROXY_OP_BYTE = 2,               // byte address
  PROXY_OP_WORD = 3,               // word address
  PROXY_OP_INT_CONST = 4,          // integer constant
  PROXY_OP_DINT_CONST = 5,         // DINT constant
  PROXY_OP_REAL_CONST = 6,         // REAL constant
  PROXY_OP_BIN_CONST_2BYTE = 7,    // two-byte binary constant (generation 3 only)
  PROXY_OP_BIN_CONST_1BYTE = 8,    // one-byte binary constant (generation 2 only)
  PROXY_OP_WORD_AREA_BITS = 9,     // word-area operand addressed as bits (generation 2)
  PROXY_OP_FUNC_BIT_OR_WORD = 10,  // bit or word function operand
  PROXY_OP_BYTE_CONST = 11,        // byte constant
  PROXY_OP_INTERNAL_BUFFER = 12,   // internal buffer (pointer in _OperandProxy::buffer)
  PROXY_OP_DWORD_CONST = 13,       // DWORD constant
  PROXY_OP_WORD_CONST = 14,        // word constant
  PROXY_OP_LREAL_CONST = 15,       // LREAL constant (value and valueHigh)
};

// Proxy rule of an instruction: which builder makes its proxy. The values
// are the database's; 76 is never a real rule: it is the failure value of
// the rule lookup.
enum EProxyRules : std::int32_t {
  PROXY_RULE_INVALID = 76,
};

// Complex type of an instruction: 0 simple; 88 is not compiled by the older
// family.
enum EComplexTypes : std::int32_t {
  COMPLEX_SIMPLE = 0,
  COMPLEX_REFUSED = 88,
};

// Data type of an element or operand, by its number in the database. The
// comments say what the compilers rely on where the name alone does not.
enum EDataType : std::int32_t {
  DT_NONE = 0,  // no type (no details)
  DT_BIT = 1,   // a bit counted in words: 2 bytes, 1 bit
  DT_BOOL = 2,  // a bit counted in bytes: 1 byte, 1 bit
  DT_BYTE = 3,
  DT_DINT = 6,
  DT_DWORD = 7,
  DT_BIT_STRING = 8,    // a string of bits, sized in bits
  DT_BYTE_BITS = 10,    // bits of whole bytes: byte-aligned, never partial
  DT_FB_INSTANCE = 12,  // a function-block instance, named by its box
  DT_INT = 13,
  DT_FLOW = 25,     // a box's power-flow connection
  DT_NO_FLOW = 27,  // a box connection that carries no power flow
  DT_REAL = 28,
  DT_FROM_CALLED_BLOCK = 30,  // typed by the called block's parameter list
  DT_UINT = 31,
  DT_UNRESOLVED = 32,
  DT_WORD = 34,
  DT_STRUCTURE = 36,  // a structure, named by its type name
  DT_LREAL = 37,
  DT_ENUMERATION = 39,  // an enumeration, named by its GUID
};

// Program block type of a block file.
enum eProgramBlockType : std::int32_t {
  PROGRAM_BLOCK_SUBROUTINE = 14,
  PROGRAM_BLOCK_EXTERNAL_C = 15,
  PROGRAM_BLOCK_MAIN = 18,
};

// The user's lock state of a block (stored and copied, never interpreted).
enum BINLOCKSTATE : std::int32_t {
  BINLOCK_NONE = 0,
};

// A variable reference: the variable index in the upper 24 bits, flags in
// the low byte.
using HVARINDEX = std::uint32_t;
