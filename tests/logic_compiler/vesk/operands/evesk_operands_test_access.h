// evesk_operands_test_access.h - the tests' way into the private state of
// the operand classes of the newer family: whether an operand group is
// active, whether a reference visitor ran past its buffer, and whether an
// operand driver writes a size reference. The classes name these structs
// their friends.
#pragma once

#include "vesk/operands/eudfb_operandcompiler.h"
#include "vesk/operands/evesk_operandstaging.h"

struct OperandGroupWriterTestAccess {
  static bool IsActive(const OperandGroupWriter& group) { return group.m_active; }
};

struct EUDFBCompileReferenceOperandTestAccess {
  static bool Overflowed(const EUDFBCompileReferenceOperand& visitor) {
    return visitor.m_overflow;
  }
};

struct EUDFBOperandCompilerTestAccess {
  static bool HasSizeReference(const EUDFBOperandCompiler& driver) {
    return driver.m_sizeReference;
  }
};
