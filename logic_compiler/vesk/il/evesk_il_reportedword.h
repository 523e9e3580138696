// evesk_il_reportedword.h - the word of an IL item a report is about, held
// while the word compiles: an operand (the outermost one: an index inside
// it is part of that word), a constant, or the block or instruction a call
// names. The host places the report by it (EVesk_Compiler::ReportedILWord).
// Layer: library (logic_compiler), vesk/il/.
#pragma once

class ETarvikObject;

namespace logic_compiler::vesk {

// Sets the slot to word for its lifetime unless an outer word holds it
// already, and gives the slot back as it found it.
class ReportedWord {
 public:
  ReportedWord(const ETarvikObject*& slot, const ETarvikObject* word) : slot_(slot), saved_(slot) {
    if (!slot_) slot_ = word;
  }
  ~ReportedWord() { slot_ = saved_; }
  ReportedWord(const ReportedWord&) = delete;
  ReportedWord& operator=(const ReportedWord&) = delete;

 private:
  const ETarvikObject*& slot_;
  const ETarvikObject* saved_;
};

}  // namespace logic_compiler::vesk
