// motion_compiler CCompiler (layer: library): the facade and the per-line
// check loop.
#include "CCompiler.h"

#include <new>

#include "CCheckControl.h"
#include "CCompileControl.h"
#include "CParseElement.h"
#include "CParser.h"
#include "CWorkCollection.h"
#include "Declare.h"
#include "automation/RuntimeError.h"

namespace motion_compiler {

CCompiler::CCompiler() = default;

// The errors go with the compiler: a host that holds the collection finds it
// empty once the compiler is gone.
CCompiler::~CCompiler() {
  if (errors_) errors_->Clear();
}

long CCompiler::Pruefen() noexcept { return Run(false); }
long CCompiler::CompileToCControl() noexcept { return Run(true); }

// Returns the number of errors found, or kRunTimeFailure after an exception. A missing input also
// returns 0, so the caller can tell it from an error-free text only by the raised Error.
long CCompiler::Run(bool copyToHost) noexcept {
  try {
    failure_.clear();
    // Statements are built in a scratch program, so the host's program_ stays untouched while
    // lines are still being checked.
    scratch_ = std::make_shared<axlion::CControlProgram>();
    current_.reset();
    // A later failing test overwrites an earlier one.
    long code = 0;
    if (text_.IsEmpty()) code = kTextMissing;
    if (!defaults_) code = kDefaultsMissing;
    if (copyToHost && !program_) code = kProgramMissing;
    if (code != 0) {
      bool cancel = false;
      Error.Raise(code, cancel);
      return 0;
    }
    // The same collection is emptied and used again from run to run, so a reference the host holds
    // shows the new errors.
    if (!errors_) errors_ = std::make_shared<ErrorCollection>();
    errors_->Clear();
    if (!CompileChecking()) return kRunTimeFailure;
    // The copy is made even when errors were recorded: the scratch program then holds just the
    // statements of the lines that passed.
    if (copyToHost) CopyToHost();
    return errors_->Count();
  } catch (const std::exception& e) {
    // An exception out of CopyToHost also ends here; statements already added to program_ stay
    // there.
    failure_ = e.what();
    ShowError("CompileChecking  CCompiler ", true, true, {automation::kErrOutOfMemory, e.what()});
  } catch (...) {
    failure_ = "unknown failure";
    ShowError("CompileChecking  CCompiler ", true, true, {});
  }
  return kRunTimeFailure;
}

// An empty collection stands in for a missing one, so GroupG reports a G word as unknown (error 4)
// instead of throwing on a null pointer.
std::shared_ptr<axlion::GFunctionCollection> CCompiler::GetGFunctions() const {
  if (!defaults_ || !defaults_->GFunctions) return std::make_shared<axlion::GFunctionCollection>();
  return defaults_->GFunctions;
}

// True means the run reached its end, even with errors recorded; false means an exception stopped
// it, and Run then skips the copy to the host.
bool CCompiler::CompileChecking() {
  CParser parser;
  CWorkCollection work;
  CParseElement parse;
  CCompileControl build;
  CCheckControl check;
  try {
    parser.SourceText(text_.AsString());
    auto lines = std::make_shared<LineCollection>();
    parser.Lines(lines);
    parser.Parse();
    const auto functions = GetGFunctions();
    work.Lines(lines);
    // The checker's references, given again before every check.
    const auto giveChecker = [&] {
      check.mObjControlStatement = current_;
      check.mObjGrenzDefaults = defaults_;
      check.ControlProgramRef = scratch_;
      check.mColFunctions = functions;
    };

    long i = 0;
    long lastLine = 0;
    for (;;) {
      // NextLine takes i by reference and sets it to -1 when no line is left, which is the loop's
      // only regular exit.
      auto line = work.NextLine(i);
      if (i == -1) break;
      parse.VsStringObject = line;
      parse.mObjGrenzDefaults = defaults_;
      parse.mColGFunctions = functions;
      parse.mCommaHandle = commaHandle_;
      int16_t error = 0;
      parse.ParsenVsElemente(error);
      if (error != 0) {
        AddError(error, i);
      } else {
        auto drives = std::make_shared<axlion::CControlDriveStms>();
        // The statement joins the scratch program before its fields are filled, so the checker
        // sees it as part of the program. A build or check error must therefore take it out again.
        current_ = scratch_->Add(0, 0, 0, drives, 0, 0, 0, 0, 0, 0, 0);
        build.mObjControl = current_;
        std::string feedAxes = parse.fAxes, speeds = parse.Speed;  // changed in place
        error = build.CompileControlProgram(parse.Number, parse.StepOver, parse.Axes, feedAxes,
                                            parse.G1, parse.G2, parse.G3, parse.G4,
                                            parse.PathSpeed, parse.Position, speeds, parse.D,
                                            parse.M1, parse.M2, parse.M3, parse.LoopCount,
                                            parse.SubProg);
        // The checker runs only on a statement that was built without error, so a line records one
        // error at most in this loop.
        if (error == 0) {
          giveChecker();
          check.CheckControlStatement(error);
        }
        if (error != 0) {
          // Items count from 1, so Count() is the index of the statement just added.
          scratch_->Remove(scratch_->Count());
          AddError(error, i);
        }
      }
      // Kept because i is -1 after the loop; an error of the whole program is recorded on the last
      // line read, or on 0 when there was none.
      lastLine = i;
      i = i + 1;
    }

    giveChecker();
    int16_t error = 0;
    check.CheckControlProgram(error);
    if (error != 0) AddError(error, lastLine);

    // Must follow the loop: ParsenVsElemente rewrites accepted words in place, and the text handed
    // back should show those forms, such as G01 for G1.
    parser.RebuildText();
    text_ = parser.SourceText();
    return true;
  } catch (const automation::RuntimeError& e) {
    failure_ = "run-time error " + std::to_string(e.Number()) + ": " + e.what();
    ShowError("CompileChecking  CCompiler ", true, true, {e.Number(), e.what()});
  } catch (const std::bad_alloc&) {
    failure_ = "run-time error 7: Out of memory";
    ShowError("CompileChecking  CCompiler ", true, true, {automation::kErrOutOfMemory, "Out of memory"});
  }
  return false;
}

// Appends to program_ without emptying it first, so existing statements stay in front of the new
// ones.
void CCompiler::CopyToHost() {
  for (long i = 1; i <= scratch_->Count(); ++i) {
    const axlion::CControlStatement& s = *scratch_->item(i);
    // Add takes SubProg before LoopCount; both are numbers, so swapping them would go unnoticed by
    // the compiler.
    auto t = program_->Add(s.Number, s.StepOver, s.DwellTime, s.DriveStms, s.PathSpeed, s.M1, s.M2,
                           s.M3, s.D, s.SubProg, s.LoopCount);
    // Only the flags that are set are written.
    if (s.NumberValid) t->NumberValid = true;
    if (s.StepOverValid) t->StepOverValid = true;
    if (s.DwellTimeValid) t->DwellTimeValid = true;
    if (s.PathSpeedValid) t->PathSpeedValid = true;
    if (s.M1Valid) t->M1Valid = true;
    if (s.M2Valid) t->M2Valid = true;
    if (s.M3Valid) t->M3Valid = true;
    if (s.DValid) t->DValid = true;
    if (s.LoopCountValid) t->LoopCountValid = true;
    if (s.SubProgValid) t->SubProgValid = true;
  }
}

// Relies on errors_ having been created by Run before CompileChecking starts.
void CCompiler::AddError(int16_t number, long line) {
  auto e = std::make_shared<CError>();
  e->m_ErrorLine = line;
  e->m_ErrorNumber = number;
  errors_->Add(e);
}

}  // namespace motion_compiler
