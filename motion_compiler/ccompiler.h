// motion_compiler CCompiler (layer: library): the facade the host creates.
// The host hands it the program text, the controller defaults, the decimal
// mode and, for a full compile, the program to fill. Pruefen checks the
// text, CompileToCControl also appends the compiled statements to the
// host's program; both rewrite Text in normal form and return the number of
// errors, each a CError (number, line) in mErrorCollection. Missing inputs
// are reported through the Error event instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "cerror.h"
#include "motionexport.h"
#include "automation/event.h"
#include "automation/variant.h"
#include "axlion/ccontroldefaults.h"
#include "axlion/ccontrolprogram.h"

namespace motion_compiler {

class MOTION_COMPILER_API CCompiler {
 public:
  // A run-time failure during the check (a DIN group of the G table
  // outside 0 to 20, memory running out) ends it where it stands: Text is
  // not rewritten, the errors found so far stay in mErrorCollection,
  // CompileToCControl still copies the statements that passed their checks
  // so far, and both return the number of errors found so far, which may be
  // 0. RunTimeFailure() holds the message: a caller tells a failed run by
  // it, not by the count.
  //
  // Returned when the run failed outside the check (no room for the errors
  // before it, a failure while copying the statements).
  static constexpr long kRunTimeFailure = -1;

  // Event numbers of the Error event.
  static constexpr long kDefaultsMissing = 2;
  static constexpr long kProgramMissing = 3;
  static constexpr long kTextMissing = 4;

  CCompiler();
  ~CCompiler();
  CCompiler(const CCompiler&) = delete;
  CCompiler& operator=(const CCompiler&) = delete;

  // mCommaHandle: surplus decimals 0 error, 1 cut, 2 round.
  void mCommaHandle(int16_t mode) noexcept { commaHandle_ = mode; }
  int16_t mCommaHandle() const noexcept { return commaHandle_; }
  void mObjControlDefaults(std::shared_ptr<axlion::CControlDefaults> d) { defaults_ = std::move(d); }
  void mObjControlProgram(std::shared_ptr<axlion::CControlProgram> p) { program_ = std::move(p); }
  const std::shared_ptr<axlion::CControlProgram>& mObjControlProgram() const noexcept { return program_; }
  // Text: Empty until set; reads "" while Empty.
  void Text(const automation::Variant& text) { text_ = text; }
  void Text(automation::Variant&& text) noexcept { text_ = std::move(text); }
  const std::string& Text() const noexcept { return text_.AsString(); }
  bool TextIsEmpty() const noexcept { return text_.IsEmpty(); }
  void mErrorCollection(std::shared_ptr<ErrorCollection> c) { errors_ = std::move(c); }
  const std::shared_ptr<ErrorCollection>& mErrorCollection() const noexcept { return errors_; }

  // Check; returns the number of errors, 0 when an input is missing (see
  // kRunTimeFailure for a run-time failure).
  long Pruefen() noexcept;
  // Check and append the compiled statements to mObjControlProgram.
  long CompileToCControl() noexcept;

  // The text the last check was given ("" if none), handed over without a
  // copy for a host that shows the errors with their source lines: the
  // text Text was rewritten from, or else Text itself (a program in normal
  // form), which is Empty afterwards. Called once after a check.
  std::string TakeGivenText() noexcept;

  // The message of the run-time failure of the last call, "" if none.
  const std::string& RunTimeFailure() const noexcept { return failure_; }

  // Error(Number, Cancel): raised with Cancel False; Cancel is not read back.
  automation::Event<long, bool&> Error;

 private:
  long Run(bool copyToHost) noexcept;
  std::shared_ptr<axlion::GFunctionCollection> GetGFunctions() const;
  void CompileChecking();
  void CopyToHost();
  void AddError(int16_t number, long line, long sourceLine, long column);
  std::shared_ptr<axlion::CControlDriveStms> NewDriveStms();
  void KeepDriveStms();

  int16_t commaHandle_ = 0;
  std::shared_ptr<axlion::CControlDefaults> defaults_;
  std::shared_ptr<axlion::CControlProgram> program_;
  automation::Variant text_;
  // The text the last check rewrote Text from; Empty when it did not.
  automation::Variant given_;
  std::shared_ptr<ErrorCollection> errors_ = std::make_shared<ErrorCollection>();
  std::shared_ptr<axlion::CControlProgram> scratch_;
  std::shared_ptr<axlion::CControlStatement> current_;
  std::string failure_;
  // The builder's copies of the feed axes and speeds, kept from line to line.
  std::string feedAxes_, speeds_;
  // The drive statements' collection of the statement dropped last, kept
  // for the next line.
  std::shared_ptr<axlion::CControlDriveStms> spareDrives_;
  // Errors are made a block at a time; each shares the ownership of its
  // block, which lives while any of its errors is held.
  std::shared_ptr<CError[]> errorBlock_;
  std::size_t errorBlockSize_ = 0, errorBlockUsed_ = 0;
  // The errors the check's text may hold at most in the common case (one a
  // line of the usual length), and the room it reserved in the error
  // collection.
  std::size_t errorsExpected_ = 0, errorRoom_ = 0;
};

}  // namespace motion_compiler
