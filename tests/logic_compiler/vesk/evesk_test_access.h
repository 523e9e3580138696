// evesk_test_access.h - the tests' one way into EVesk_Compiler's private
// state: a view whose members are references to the compiler's members of
// the same names (EVesk_CompilerTestAccess(compiler).m_byteCount). Tests
// and fuzz targets only; the compiler names this struct its friend.
#pragma once

#include "vesk/evesk_compiler.h"

struct EVesk_CompilerTestAccess {
  explicit EVesk_CompilerTestAccess(EVesk_Compiler& c)
      : m_blockType(c.m_blockType),
        m_isMainBlock(c.m_isMainBlock),
        m_isParameterized(c.m_isParameterized),
        m_isFunctionBlock(c.m_isFunctionBlock),
        m_extendedHeader(c.m_extendedHeader),
        m_diagnosticReference(c.m_diagnosticReference),
        m_targetX(c.m_targetX),
        m_instanceAccessLevel(c.m_instanceAccessLevel),
        m_coilInputCheckLevel(c.m_coilInputCheckLevel),
        m_strictPrivateAccess(c.m_strictPrivateAccess),
        m_byValueInputCheck(c.m_byValueInputCheck),
        m_helper(c.m_helper),
        m_inputCount(c.m_inputCount),
        m_outputCount(c.m_outputCount),
        m_inputs(c.m_inputs),
        m_outputs(c.m_outputs),
        m_memberArray(c.m_memberArray),
        m_codeFile(c.m_codeFile),
        m_byteCount(c.m_byteCount),
        m_stagingBuffer(c.m_stagingBuffer),
        m_stagingUsed(c.m_stagingUsed),
        m_stagingCapacity(c.m_stagingCapacity),
        m_discardOutput(c.m_discardOutput),
        m_stagingOverflow(c.m_stagingOverflow),
        m_blockFileSize(c.m_blockFileSize),
        m_blockFileCRC(c.m_blockFileCRC),
        m_outputPane(c.m_outputPane),
        m_matrixWalker(c.m_matrixWalker),
        m_currentRung(c.m_currentRung),
        m_rungStarts(c.m_rungStarts),
        m_abortRung(c.m_abortRung),
        m_flowDepth(c.m_flowDepth),
        m_heldFlowDepth(c.m_heldFlowDepth),
        m_labels(c.m_labels),
        m_calledBlockIndex(c.m_calledBlockIndex),
        m_dataFlowHighWater(c.m_dataFlowHighWater),
        m_fixups(c.m_fixups),
        m_ilUnresolvedJumps(c.m_ilUnresolvedJumps) {}

  // The block and the target's settings.
  decltype(EVesk_Compiler::m_blockType)& m_blockType;
  decltype(EVesk_Compiler::m_isMainBlock)& m_isMainBlock;
  decltype(EVesk_Compiler::m_isParameterized)& m_isParameterized;
  decltype(EVesk_Compiler::m_isFunctionBlock)& m_isFunctionBlock;
  decltype(EVesk_Compiler::m_extendedHeader)& m_extendedHeader;
  decltype(EVesk_Compiler::m_diagnosticReference)& m_diagnosticReference;
  decltype(EVesk_Compiler::m_targetX)& m_targetX;
  decltype(EVesk_Compiler::m_instanceAccessLevel)& m_instanceAccessLevel;
  decltype(EVesk_Compiler::m_coilInputCheckLevel)& m_coilInputCheckLevel;
  decltype(EVesk_Compiler::m_strictPrivateAccess)& m_strictPrivateAccess;
  decltype(EVesk_Compiler::m_byValueInputCheck)& m_byValueInputCheck;
  decltype(EVesk_Compiler::m_helper)& m_helper;
  // The parameter interface table.
  decltype(EVesk_Compiler::m_inputCount)& m_inputCount;
  decltype(EVesk_Compiler::m_outputCount)& m_outputCount;
  decltype(EVesk_Compiler::m_inputs)& m_inputs;
  decltype(EVesk_Compiler::m_outputs)& m_outputs;
  decltype(EVesk_Compiler::m_memberArray)& m_memberArray;
  // Outputs.
  decltype(EVesk_Compiler::m_codeFile)& m_codeFile;
  decltype(EVesk_Compiler::m_byteCount)& m_byteCount;
  decltype(EVesk_Compiler::m_stagingBuffer)& m_stagingBuffer;
  decltype(EVesk_Compiler::m_stagingUsed)& m_stagingUsed;
  decltype(EVesk_Compiler::m_stagingCapacity)& m_stagingCapacity;
  decltype(EVesk_Compiler::m_discardOutput)& m_discardOutput;
  decltype(EVesk_Compiler::m_stagingOverflow)& m_stagingOverflow;
  decltype(EVesk_Compiler::m_blockFileSize)& m_blockFileSize;
  decltype(EVesk_Compiler::m_blockFileCRC)& m_blockFileCRC;
  // Reports.
  decltype(EVesk_Compiler::m_outputPane)& m_outputPane;
  // Rung walk and ladder controls.
  decltype(EVesk_Compiler::m_matrixWalker)& m_matrixWalker;
  decltype(EVesk_Compiler::m_currentRung)& m_currentRung;
  decltype(EVesk_Compiler::m_rungStarts)& m_rungStarts;
  decltype(EVesk_Compiler::m_abortRung)& m_abortRung;
  decltype(EVesk_Compiler::m_flowDepth)& m_flowDepth;
  decltype(EVesk_Compiler::m_heldFlowDepth)& m_heldFlowDepth;
  decltype(EVesk_Compiler::m_labels)& m_labels;
  // Function boxes, operands and IL.
  decltype(EVesk_Compiler::m_calledBlockIndex)& m_calledBlockIndex;
  decltype(EVesk_Compiler::m_dataFlowHighWater)& m_dataFlowHighWater;
  decltype(EVesk_Compiler::m_fixups)& m_fixups;
  decltype(EVesk_Compiler::m_ilUnresolvedJumps)& m_ilUnresolvedJumps;
};
