// motion_compiler CCompiler (layer: library): the facade and the per-line
// check loop.
#include "ccompiler.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>

#include "ccheckcontrol.h"
#include "ccompilecontrol.h"
#include "cparseelement.h"
#include "cparser.h"
#include "cworkcollection.h"
#include "declare.h"
#include "errornumbers.h"
#include "largepages.h"
#include "quickblock.h"
#include "automation/runtimeerror.h"

namespace motion_compiler {
namespace {

// The tokenizer takes the lines of the long way in pieces of about this
// many bytes, each ended after a line feed: enough lines to spread the cost
// of a piece, few enough that their words stay in the processor's caches.
constexpr std::size_t kPieceBytes = 16 * 1024;
// The error collection starts with room for one error per this many bytes
// of text: about a line of a motion program.
constexpr std::size_t kBytesPerErrorRoom = 32;
constexpr std::size_t kErrorEntry = sizeof(std::shared_ptr<CError>);
// Errors are made in blocks of this many at first, of as many as were
// made before up to the other, and of a large page's worth once that many
// were made when the text may hold half a large page's worth more.
constexpr std::size_t kFirstErrorBlock = 8;
constexpr std::size_t kLargestErrorBlock = 4096;
constexpr std::size_t kLargeErrorsLeft = kLargePage / 2 / sizeof(CError);
constexpr std::size_t kLargeErrorBlock = kLargePage / sizeof(CError);

// The rewritten text, gathered piece by piece. A program already in normal
// form is rewritten as it stands: while the pieces match the text they are
// only counted, and the text is copied out only from the first that
// differs.
class RebuiltText {
 public:
  explicit RebuiltText(const std::string& source) : source_(source) {}

  void Append(std::string_view piece) {
    if (!differs_) {
      if (source_.compare(same_, piece.size(), piece) == 0) {
        same_ += piece.size();
        return;
      }
      differs_ = true;
      text_.reserve(source_.size() + source_.size() / 4 + piece.size());
      text_.assign(source_, 0, same_);
    }
    text_.append(piece);
  }

  // The source's own bytes [at, at + size) as the next piece.
  void AppendSource(std::size_t at, std::size_t size) {
    if (!differs_ && same_ == at) {
      same_ += size;
      return;
    }
    Append(std::string_view(source_).substr(at, size));
  }

  // Stores the rewritten text in `text` (which holds the source); the
  // source goes to `given` when it was rewritten.
  void Finish(automation::Variant& text, automation::Variant& given) {
    if (!differs_ && same_ == source_.size()) return;  // the same text
    if (!differs_) text_.assign(source_, 0, same_);
    given = std::move(text);
    text = std::move(text_);
  }

 private:
  const std::string& source_;
  std::size_t same_ = 0;  // bytes of the source matched so far
  bool differs_ = false;
  std::string text_;
};

}  // namespace

CCompiler::CCompiler() = default;

// The errors go with the compiler: a host that holds the collection finds it
// empty once the compiler is gone.
CCompiler::~CCompiler() {
  if (errors_) errors_->Clear();
}

std::string CCompiler::TakeGivenText() noexcept {
  return (given_.IsEmpty() ? text_ : given_).Release();
}

long CCompiler::Pruefen() noexcept { return Run(false); }
long CCompiler::CompileToCControl() noexcept { return Run(true); }

long CCompiler::Run(bool copyToHost) noexcept {
  try {
    failure_.clear();
    given_.Clear();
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
    if (!errors_) errors_ = std::make_shared<ErrorCollection>();
    errors_->Clear();
    // Room for an error on every line of the usual length, so that a text
    // of many bad lines does not move the collection again and again (room
    // not filled takes no memory).
    errorsExpected_ = text_.AsString().size() / kBytesPerErrorRoom;
    errorRoom_ = errorsExpected_;
    // A large page more where the errors may fill large pages (see
    // AddError), so that the room's last part is a whole one.
    if (errorRoom_ * kErrorEntry >= kLargePage / 2) errorRoom_ += kLargePage / kErrorEntry;
    errors_->Reserve(static_cast<long>(errorRoom_));
    CompileChecking();  // a run-time failure keeps what it found so far
    if (copyToHost) CopyToHost();
    return errors_->Count();
  } catch (const std::exception& e) {
    failure_ = e.what();
    ShowError("CompileChecking  CCompiler ", true, true, {automation::kErrOutOfMemory, e.what()});
  } catch (...) {
    failure_ = "unknown failure";
    ShowError("CompileChecking  CCompiler ", true, true, {});
  }
  return kRunTimeFailure;
}

std::shared_ptr<axlion::GFunctionCollection> CCompiler::GetGFunctions() const {
  if (!defaults_ || !defaults_->GFunctions) return std::make_shared<axlion::GFunctionCollection>();
  return defaults_->GFunctions;
}

// Stays one function (about 180 lines): the short road and the long way
// interleave line by line over one set of checker state, shared by the
// lambdas below.
void CCompiler::CompileChecking() {
  CParser parser;
  CWorkCollection work;
  CParseElement parse;
  CCompileControl build;
  CCheckControl check;
  // The statement of the line in work was added to the scratch program and
  // has not passed its checks yet: a run-time failure drops it.
  bool inWork = false;
  try {
    // A line's words, its place in the line collection and its rebuilt
    // form depend on that line alone, so the text is checked a stretch of
    // whole lines at a time and gives the lines, errors, text and program
    // that the whole would, while only one stretch's lines are held at
    // once: a plain block goes the short road by itself, the lines between
    // such blocks go through the tokenizer a piece at a time. Text keeps
    // the program as it was until the rewritten one is complete.
    const std::string& source = text_.AsString();
    RebuiltText rebuilt(source);
    // A statement for every block number at most (a number is one byte, and
    // the checks keep no two statements of one number), and the one under
    // check.
    scratch_->Reserve(std::numeric_limits<uint8_t>::max() + 2);
    auto lines = std::make_shared<LineCollection>();
    parser.Lines(lines);
    const auto functions = GetGFunctions();
    work.Lines(lines);
    // The block numbers of the scratch program's statements: only this loop
    // appends to and removes from it, so the checker may look a number up
    // here instead of walking the statements.
    std::array<bool, 256> numbers{};
    // The references of the word parser and the checker, given again before
    // every line; one that already holds the object is left as it is
    // (sharing an object anew costs two atomic counts per line).
    const auto give = [](auto& reference, const auto& object) {
      if (reference != object) reference = object;
    };
    const auto giveChecker = [&] {
      give(check.mObjControlStatement, current_);
      give(check.mObjGrenzDefaults, defaults_);
      give(check.ControlProgramRef, scratch_);
      give(check.mColFunctions, functions);
      check.NumbersBefore = &numbers;
    };

    long before = 0;  // lines checked so far
    long lastLine = 0, lastSourceLine = 0;
    // A statement built for line `lineIndex` (line `sourceLine` of the
    // text as given), the builder's result `error`: checked, and dropped
    // again with its error.
    const auto checkBuilt = [&](long lineIndex, long sourceLine, int16_t error) {
      if (error == 0) {
        giveChecker();
        check.CheckControlStatement(error);
      }
      if (error != 0) {
        scratch_->Remove(scratch_->Count());
        inWork = false;
        AddError(error, lineIndex, sourceLine, 0);
        KeepDriveStms();
      } else {
        numbers[current_->Number] = true;
        inWork = false;
      }
    };
    // The long way for the lines of source[from, to), which begins with
    // line `firstLine` of the text: tokenizer, word parser, builder and
    // checks.
    const auto longWay = [&](std::size_t from, std::size_t to, long firstLine) {
      if (from == to) return;
      parser.SourceText(source.substr(from, to - from));
      parser.Parse();
      // The start of a line of the piece, for the column of a word with an
      // error; the lines are asked for in order.
      std::size_t lineStart = from;
      long lineStartNumber = firstLine;
      const auto columnOf = [&](long sourceLine, long word) {
        while (lineStartNumber < sourceLine) {
          lineStart = source.find('\n', lineStart) + 1;
          ++lineStartNumber;
        }
        const std::size_t end = std::min(source.find('\n', lineStart), to);
        return CParser::WordColumn(std::string_view(source).substr(lineStart, end - lineStart),
                                   word);
      };
      long i = 0;
      for (;;) {
        auto line = work.NextLine(i);
        if (i == -1) break;
        const long lineIndex = before + i;
        const long sourceLine = firstLine + line->LineNumber - 1;
        parse.VsStringObject = std::move(line);
        give(parse.mObjGrenzDefaults, defaults_);
        give(parse.mColGFunctions, functions);
        parse.mCommaHandle = commaHandle_;
        if (const ReadResult read = parse.ParsenVsElemente(); !read.Ok()) {
          AddError(read.number, lineIndex, sourceLine, columnOf(sourceLine, read.word));
        } else {
          current_ = scratch_->Add(0, 0, 0, NewDriveStms(), 0, 0, 0, 0, 0, 0, 0);
          inWork = true;
          give(build.mObjControl, current_);
          feedAxes_ = parse.fAxes;  // changed in place
          speeds_ = parse.Speed;
          const int16_t error = build.CompileControlProgram(
              parse.Number, parse.StepOver, parse.Axes, feedAxes_, parse.G1, parse.G2, parse.G3,
              parse.G4, parse.PathSpeed, parse.Position, speeds_, parse.D, parse.M1, parse.M2,
              parse.M3, parse.LoopCount, parse.SubProg);
          checkBuilt(lineIndex, sourceLine, error);
        }
        lastLine = lineIndex;
        lastSourceLine = sourceLine;
        i = i + 1;
      }
      before += lines->Count();
      parse.VsStringObject.reset();  // the line goes back to the tokenizer
      parser.RebuildText();
      rebuilt.Append(parser.SourceText());
    };

    // Line by line: a plain block ended by a line feed takes the short
    // road (it is one line of the line collection, the same words, values
    // and statement); the lines between such blocks are gathered and taken
    // the long way a piece at a time.
    const quick::Reader reader(*defaults_, *functions);
    quick::Block block;
    std::string quickText;
    const std::string_view text(source);
    std::size_t pending = 0;  // the first line not yet checked
    long pendingLine = 1;     // its number in the text
    long lineNumber = 1;      // the number of the line at `at`
    for (std::size_t at = 0; at < text.size(); ++lineNumber) {
      const std::size_t feed = text.find('\n', at);
      if (feed == std::string_view::npos) break;  // the last line has no line feed
      const std::string_view line = text.substr(at, feed - at);
      std::size_t written = 0;
      if (reader.Read(line, block, quickText, written)) {
        longWay(pending, at, pendingLine);
        if (written == 0)
          rebuilt.AppendSource(at, feed + 1 - at);  // the line in normal form
        else
          rebuilt.Append(std::string_view(quickText.data(), written));
        const long lineIndex = ++before;
        if (numbers[block.number]) {
          // A block number already used (0 for a block without one): the
          // checks' answer is the first value outside its limits, else 12,
          // and the statement would be dropped again at once, so none is
          // made.
          const int16_t error = reader.Limits(block);
          AddError(error != 0 ? error : err::kNumberUsed, lineIndex, lineNumber, 0);
        } else {
          current_ = scratch_->Add(0, 0, 0, NewDriveStms(), 0, 0, 0, 0, 0, 0, 0);
          inWork = true;
          quick::Reader::Fill(block, *current_);
          checkBuilt(lineIndex, lineNumber, 0);
        }
        lastLine = lineIndex;
        lastSourceLine = lineNumber;
        pending = feed + 1;
        pendingLine = lineNumber + 1;
      } else if (feed + 1 - pending >= kPieceBytes) {
        longWay(pending, feed + 1, pendingLine);
        pending = feed + 1;
        pendingLine = lineNumber + 1;
      }
      at = feed + 1;
    }
    longWay(pending, text.size(), pendingLine);

    giveChecker();
    int16_t error = 0;
    check.CheckControlProgram(error);
    if (error != 0) AddError(error, lastLine, lastSourceLine, 0);

    rebuilt.Finish(text_, given_);
    return;
  } catch (const automation::RuntimeError& e) {
    failure_ = "run-time error " + std::to_string(e.Number()) + ": " + e.what();
    ShowError("CompileChecking  CCompiler ", true, true, {e.Number(), e.what()});
  } catch (const std::bad_alloc&) {
    failure_ = "run-time error 7: Out of memory";
    ShowError("CompileChecking  CCompiler ", true, true, {automation::kErrOutOfMemory, "Out of memory"});
  }
  if (inWork) scratch_->Remove(scratch_->Count());
}

void CCompiler::CopyToHost() {
  program_->Reserve(program_->Count() + scratch_->Count());
  for (long i = 1; i <= scratch_->Count(); ++i) {
    const axlion::CControlStatement& s = *scratch_->item(i);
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

// A new, empty drive-statement collection for the line being built: the
// one of the statement dropped last when nothing else holds it (emptied;
// its room for items stays), else a new one.
std::shared_ptr<axlion::CControlDriveStms> CCompiler::NewDriveStms() {
  if (!spareDrives_) return std::make_shared<axlion::CControlDriveStms>();
  auto drives = std::move(spareDrives_);
  for (long k = drives->Count(); k >= 1; --k) drives->Remove(k);
  return drives;
}

// After the current statement was removed from the scratch program (it is
// then held only by this object and its pipeline, never handed out): keeps
// its drive statements' collection for the next line when nothing else
// holds it.
void CCompiler::KeepDriveStms() {
  if (current_ && current_->DriveStms && current_->DriveStms.use_count() == 1)
    spareDrives_ = std::move(current_->DriveStms);
}

void CCompiler::AddError(int16_t number, long line, long sourceLine, long column) {
  if (errorBlockUsed_ == errorBlockSize_) {
    const auto count = static_cast<std::size_t>(errors_->Count());
    if (count < kLargestErrorBlock || errorsExpected_ < count + kLargeErrorsLeft) {
      // Blocks grow with the errors found, from a few for the common
      // program with none or some.
      errorBlockSize_ = std::clamp(count, kFirstErrorBlock, kLargestErrorBlock);
      errorBlock_ = std::make_shared<CError[]>(errorBlockSize_);
    } else {
      // A program of many bad lines, with room for many more: its errors
      // are made a large page at a time, and the collection's room still
      // free is taken in large pages too, once (it is filled in order, so
      // nothing past the page being filled has been touched).
      if (errorBlockSize_ != kLargeErrorBlock && count < errorRoom_) {
        const auto* const next = std::to_address(errors_->begin()) + count;
        AdviseLargePages(next, (errorRoom_ - count) * sizeof(*next));
      }
      void* const room = ::operator new(kLargePage, std::align_val_t{kLargePage});
      AdviseLargePages(room, kLargePage);
      errorBlock_ = std::shared_ptr<CError[]>(static_cast<CError*>(room), [](CError* block) {
        ::operator delete(block, std::align_val_t{kLargePage});
      });
      errorBlockSize_ = kLargeErrorBlock;
    }
    errorBlockUsed_ = 0;
  }
  // Made in place (a large block's room is not filled before).
  static_assert(std::is_trivially_destructible_v<CError>);
  CError* const error = new (&errorBlock_[errorBlockUsed_++]) CError;
  error->m_ErrorLine = static_cast<int32_t>(line);
  error->m_ErrorNumber = number;
  error->m_SourceLine = static_cast<int32_t>(sourceLine);
  error->m_Column = static_cast<int32_t>(column);
  errors_->Add(std::shared_ptr<CError>(errorBlock_, error));
}

}  // namespace motion_compiler
