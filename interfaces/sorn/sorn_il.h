// Sorn instruction-set library (platform stand-in): the IL compiler rules of
// the newer family (HILCompilerRule, looked up by IL operator id and operand
// type code) and the byte size of an IL operand type. The rules are read
// once, on the first lookup, from their table, data/sorn_ilrules.txt beside
// the libraries (a refusal written to the console).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/datafileresult.h"

// One op-code of a rule: a plain op-code is written as its low byte, an
// extended one as 0xFF and the 16-bit code.
struct BlockOpCode {
  std::uint16_t code = 0;
  bool extended = false;
};

class HILCompilerRule {
 public:
  int GetFeatureID() const { return feature_; }  // negative: no firmware feature
  bool UsesPreOpCodes() const { return !pre_.empty(); }
  const std::vector<BlockOpCode>& GetPreOpCodes() const { return pre_; }
  bool UsesOperandOpCode() const { return usesOperand_; }
  bool IsExtended() const { return extended_; }
  std::uint16_t GetSimpleOpCode() const { return simple_; }
  std::uint16_t GetGeneralOpCode() const { return general_; }
  bool UsesPostOpCodes() const { return !post_.empty(); }
  const std::vector<BlockOpCode>& GetPostOpCodes() const { return post_; }

 private:
  friend class SornILRuleLoader;
  int feature_ = -1;
  bool usesOperand_ = false;
  bool extended_ = false;
  std::uint16_t simple_ = 0;
  std::uint16_t general_ = 0;
  std::vector<BlockOpCode> pre_;
  std::vector<BlockOpCode> post_;
};

// The rule of an IL operator for an operand type code: the row of that
// operator and type, else the operator's row for any type; null when the
// operator has no rule.
const HILCompilerRule* SornGetILCompilerRule(int operatorId, unsigned long operandType);

// Bytes of an IL operand of type code: 2 for 4, 16, 32 and 0x20000; 4 for
// 8, 64 and 128; 8 for 256; 1 for every other code.
unsigned long SornGetNumberBytesForILOperand(unsigned long operandType);

namespace sorn {

// Loads the rule table from text (replacing the loaded one); when refused
// the previous table stays, and the result names the line (0 for the whole
// table) and what is wrong; name stands for the file.
platform::DataFileResult LoadILRulesText(const std::string& text, const std::string& name);
// The same from the file at path; refused without a line when it cannot
// be read whole (missing, unreadable, over the table's limit).
platform::DataFileResult LoadILRulesFile(const std::string& path);
// The default table file: "sorn_ilrules.txt" in the data directory.
std::string DefaultILRulesPath();

}  // namespace sorn
