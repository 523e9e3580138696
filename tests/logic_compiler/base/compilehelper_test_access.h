// compilehelper_test_access.h - the tests' way into EBin_Compile_Helper's
// private state: the base tables an initialisation filled, whether the
// instruction cache is filled, and the count of jumps and MCRs of the
// block. Tests only; the helper names this struct its friend.
#pragma once

#include "base/ebin_compilehelper.h"

struct EBin_Compile_HelperTestAccess {
  // kBitBaseCount and kWordBaseCount entries; null before Initialize.
  static const DWORD* BitBases(const EBin_Compile_Helper& h) { return h.m_pBitBases.get(); }
  static const DWORD* WordBases(const EBin_Compile_Helper& h) { return h.m_pWordBases.get(); }
  static int InstructionsCached(const EBin_Compile_Helper& h) { return h.m_bInstructionsCached; }
  static WORD JumpOrMcrCount(const EBin_Compile_Helper& h) { return h.m_wJumpOrMcrCount; }
};
