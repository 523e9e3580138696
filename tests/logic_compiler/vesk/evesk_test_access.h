// evesk_test_access.h - the tests' one way into EVesk_Compiler's private
// state: a view whose members are references to the compiler's members of
// the same names (EVesk_CompilerTestAccess(compiler).m_byteCount). Tests
// and fuzz targets only; the compiler names this struct its friend.
#pragma once

#include "vesk/evesk_compiler.h"
#include "vesk/files/evesk_blockfiles.h"

// Binds one reference to each compiler member the tests touch, so that reading or assigning
// through the view acts on the compiler itself and nothing is copied. The members live in several
// records of the compiler (block, code, staging, ladder, operands, files), and the view flattens
// them into one list. It owns nothing and must not outlive the compiler. A new entry needs both a
// declaration and an initialiser, since a reference left unbound does not compile; the two lists
// keep the same order, because members are initialised in the order of their declaration.
struct EVesk_CompilerTestAccess {
  // Dereferences c.m_files for many of the entries, so that pointer has to be set even when a test
  // wants a member of another record. The references stay bound to the BlockFiles object found at
  // this moment, so a view made before the compiler got another one would dangle.
  explicit EVesk_CompilerTestAccess(EVesk_Compiler& c)
      : m_blockType(c.m_block.type),
        m_isMainBlock(c.m_block.isMainBlock),
        m_isParameterized(c.m_block.isParameterized),
        m_isFunctionBlock(c.m_block.isFunctionBlock),
        m_extendedHeader(c.m_block.extendedHeader),
        m_diagnosticReference(c.m_block.diagnosticReference),
        m_targetX(c.m_block.targetX),
        m_instanceAccessLevel(c.m_files->instanceAccessLevel),
        m_coilInputCheckLevel(c.m_files->coilInputCheckLevel),
        m_strictPrivateAccess(c.m_files->strictPrivateAccess),
        m_byValueInputCheck(c.m_files->byValueInputCheck),
        m_helper(c.m_host.helper),
        m_inputCount(c.m_files->inputCount),
        m_outputCount(c.m_files->outputCount),
        m_inputs(c.m_files->inputs),
        m_outputs(c.m_files->outputs),
        m_memberArray(c.m_files->memberArray),
        m_codeFile(c.m_code.codeFile),
        m_byteCount(c.m_code.byteCount),
        m_stagingBuffer(c.m_staging.stagingBuffer),
        m_stagingUsed(c.m_staging.stagingUsed),
        m_stagingCapacity(c.m_staging.stagingCapacity),
        m_discardOutput(c.m_staging.discardOutput),
        m_stagingOverflow(c.m_staging.stagingOverflow),
        m_blockFileSize(c.m_files->blockFileSize),
        m_blockFileCRC(c.m_files->blockFileCRC),
        m_report(c.m_report),
        m_matrixWalker(c.m_ladder.matrixWalker),
        m_currentRung(c.m_block.currentRung),
        m_rungStarts(c.m_files->rungStarts),
        m_abortRung(c.m_ladder.abortRung),
        m_flowDepth(c.m_ladder.flowDepth),
        m_heldFlowDepth(c.m_ladder.heldFlowDepth),
        m_labels(c.m_files->labels),
        m_calledBlockIndex(c.m_operands.calledBlockIndex),
        m_dataFlowHighWater(c.m_block.temporaryBytes),
        m_fixups(c.m_files->fixups),
        m_ilUnresolvedJumps(c.m_il.ilUnresolvedJumps),
        m_blockFiles(*c.m_files) {}

  // The block and the target's settings.
  decltype(EVesk_Compiler::m_block.type)& m_blockType;
  // decltype of a member named without parentheses gives its declared type, so these declarations
  // follow a change of type in the compiler by themselves. A member that moves to another record
  // has to be changed here and in the constructor's list.
  decltype(EVesk_Compiler::m_block.isMainBlock)& m_isMainBlock;
  decltype(EVesk_Compiler::m_block.isParameterized)& m_isParameterized;
  decltype(EVesk_Compiler::m_block.isFunctionBlock)& m_isFunctionBlock;
  decltype(EVesk_Compiler::m_block.extendedHeader)& m_extendedHeader;
  decltype(EVesk_Compiler::m_block.diagnosticReference)& m_diagnosticReference;
  decltype(EVesk_Compiler::m_block.targetX)& m_targetX;
  decltype(logic_compiler::vesk::BlockFiles::instanceAccessLevel)& m_instanceAccessLevel;
  decltype(logic_compiler::vesk::BlockFiles::coilInputCheckLevel)& m_coilInputCheckLevel;
  decltype(logic_compiler::vesk::BlockFiles::strictPrivateAccess)& m_strictPrivateAccess;
  decltype(logic_compiler::vesk::BlockFiles::byValueInputCheck)& m_byValueInputCheck;
  // The owning pointer itself and not the helper: tests take the raw pointer with get() and leave
  // the ownership with the compiler.
  decltype(EVesk_Compiler::m_host.helper)& m_helper;
  // The parameter interface table.
  decltype(logic_compiler::vesk::BlockFiles::inputCount)& m_inputCount;
  decltype(logic_compiler::vesk::BlockFiles::outputCount)& m_outputCount;
  decltype(logic_compiler::vesk::BlockFiles::inputs)& m_inputs;
  decltype(logic_compiler::vesk::BlockFiles::outputs)& m_outputs;
  decltype(logic_compiler::vesk::BlockFiles::memberArray)& m_memberArray;
  // Outputs.
  decltype(EVesk_Compiler::m_code.codeFile)& m_codeFile;
  // Counts code without the block's start and end bytes: it is 0 after an empty main block, though
  // the file holds both bytes.
  decltype(EVesk_Compiler::m_code.byteCount)& m_byteCount;
  decltype(EVesk_Compiler::m_staging.stagingBuffer)& m_stagingBuffer;
  decltype(EVesk_Compiler::m_staging.stagingUsed)& m_stagingUsed;
  decltype(EVesk_Compiler::m_staging.stagingCapacity)& m_stagingCapacity;
  decltype(EVesk_Compiler::m_staging.discardOutput)& m_discardOutput;
  decltype(EVesk_Compiler::m_staging.stagingOverflow)& m_stagingOverflow;
  decltype(logic_compiler::vesk::BlockFiles::blockFileSize)& m_blockFileSize;
  decltype(logic_compiler::vesk::BlockFiles::blockFileCRC)& m_blockFileCRC;
  // Reports.
  decltype(EVesk_Compiler::m_report)& m_report;  // null before the first report or pane
  // Rung walk and ladder controls.
  decltype(EVesk_Compiler::m_ladder.matrixWalker)& m_matrixWalker;
  // Kept in the block's record, unlike the ladder controls listed around it.
  decltype(EVesk_Compiler::m_block.currentRung)& m_currentRung;
  decltype(logic_compiler::vesk::BlockFiles::rungStarts)& m_rungStarts;
  decltype(EVesk_Compiler::m_ladder.abortRung)& m_abortRung;
  decltype(EVesk_Compiler::m_ladder.flowDepth)& m_flowDepth;
  decltype(EVesk_Compiler::m_ladder.heldFlowDepth)& m_heldFlowDepth;
  // The entries are owned through unique_ptr, so a label assigned here passes to the compiler.
  decltype(logic_compiler::vesk::BlockFiles::labels)& m_labels;
  // Function boxes, operands and IL.
  decltype(EVesk_Compiler::m_operands.calledBlockIndex)& m_calledBlockIndex;
  // Bound to m_block.temporaryBytes, under another name and outside the operands' record that its
  // neighbour above comes from.
  decltype(EVesk_Compiler::m_block.temporaryBytes)& m_dataFlowHighWater;
  // The same object as m_blockFiles.fixups, so entries added here are those BuildFixupFile writes,
  // and the areas PutHighestUsedMap records can be read back here.
  decltype(logic_compiler::vesk::BlockFiles::fixups)& m_fixups;
  decltype(EVesk_Compiler::m_il.ilUnresolvedJumps)& m_ilUnresolvedJumps;
  // The output's record whole (its steps: vesk/files/evesk_blockfiles.h).
  logic_compiler::vesk::BlockFiles& m_blockFiles;
};
