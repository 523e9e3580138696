// motion_compiler plain check (layer: test aid, not part of the library):
// the check walked through its steps as they are described, with none of
// the library's short roads: the whole text tokenized word by word with
// NextToken, each word parsed with ScanAddress, ScanValue and
// CheckElement, each statement built and checked. The tests and the
// differential fuzz target hold CCompiler's outcome against it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ccheckcontrol.h"
#include "ccompilecontrol.h"
#include "cparseelement.h"
#include "cparser.h"
#include "cworkcollection.h"
#include "numbers.h"
#include "axlion/ccontroldefaults.h"
#include "axlion/ccontrolprogram.h"

namespace motion_compiler::plain {

// The word parser's loop over ScanAddress, ScanValue and CheckElement.
inline int16_t PlainParse(CParseElement& p, COneLine& line) {
  int16_t error = 0;
  // One parser object serves the whole text, so what the line before left in it has to go first.
  p.ClearElements();
  auto& words = *line.ColObjects;
  long n = words.Count();
  // Item counts from 1, so i runs upward while n holds the words still to do. Setting n to 1
  // inside the body makes the current word the last, as --n then brings it to 0.
  for (long i = 1; n > 0; --n, ++i) {
    std::string word = words.Item(i);
    std::string address, value, rest;
    long position = 0;
    bool ok = false;
    const TokenKind kind = p.ScanAddress(word, address, position);
    switch (kind) {
      case TK_OhneWert:
        ok = p.ScanValue(word, rest, position) == TK_zEnd;
        break;
      case TK_IntegerWert:
        ok = p.ScanValue(word, value, position) == TK_IntegerWert &&
             p.ScanValue(word, rest, position) == TK_zEnd;
        break;
      case TK_LongWert: {
        const TokenKind k = p.ScanValue(word, value, position);
        // A short number scans as TK_IntegerWert even where a long one is allowed, so both kinds
        // pass.
        ok = (k == TK_LongWert || k == TK_IntegerWert) &&
             p.ScanValue(word, rest, position) == TK_zEnd;
        break;
      }
      case TK_MWert: {
        std::string digit;
        if (p.ScanValue(word, digit, position) != TK_IntegerWert ||
            (digit != "1" && digit != "2" && digit != "3")) {
          // This break leaves the switch with ok false; 11 stays, since 17 is set further down
          // only while error is still 0.
          error = 11;
          break;
        }
        // The digit and the equals sign become part of the address: for M2=5 the digit 2 and then
        // "=" are appended, and 5 alone is the value handed to CheckElement.
        address += digit;
        if (p.ScanValue(word, rest, position) != TK_Equal) break;
        address += "=";
        ok = p.ScanValue(word, value, position) == TK_IntegerWert &&
             p.ScanValue(word, rest, position) == TK_zEnd;
        break;
      }
      case TK_Kommentar:
        // A comment ends its line. ok stays false, so the word is neither checked nor rewritten
        // and keeps its spelling.
        n = 1;
        break;
      default:
        break;
    }
    if (!ok && error == 0 && kind != TK_Kommentar && kind != TK_mEnd) error = 17;
    if (ok) error = p.CheckElement(address, value);
    if (error != 0) n = 1;
    // ok speaks of the word's shape only, so a word that CheckElement refused is still put into
    // normal form; the words after it stay as tokenized.
    if (ok) words.Item(i) = address + value;
  }
  // The group check needs the G functions of the whole line, so it waits until every word has
  // passed.
  if (error == 0) error = p.GroupG();
  return error;
}

// The whole text word by word with NextToken, then RemoveEmpty.
inline std::shared_ptr<LineCollection> PlainTokenize(const std::string& text) {
  CParser parser;
  parser.SourceText(text);
  auto lines = std::make_shared<LineCollection>();
  // The parser shares this collection, so RemoveEmpty below works on the lines added here.
  parser.Lines(lines);
  long counter = 1, position = 0;
  auto line = std::make_shared<COneLine>();
  line->LineNumber = 1;
  while (position < static_cast<long>(text.size())) {
    std::string word = parser.NextToken(position, counter);
    // Comments keep their letter case; other words are compared in upper case.
    if (word.empty() || word[0] != ';') word = numbers::UpperAscii(word);
    line->ColObjects->Add(word);
    // NextToken moves counter on when it passes a line end. The word just read still belongs to
    // the old line, which is why it is added before this test.
    if (counter != line->LineNumber) {
      lines->Add(line);
      line = std::make_shared<COneLine>();
      line->LineNumber = counter;
    }
  }
  parser.RemoveEmpty();
  return lines;
}

struct Outcome {
  std::string text;
  // The line here is the index in the collection after RemoveEmpty, so it can differ from the
  // entry at the same place in sourceLines.
  std::vector<std::pair<long, long>> errors;  // (line, error number)
  std::string program;  // every statement and drive statement, values and flags
  std::vector<long> sourceLines;  // of each error: its line in the text as given
};

inline std::string Describe(const axlion::CControlProgram& program) {
  std::string out;
  for (const auto& s : program) {
    // A "v" follows each value whose valid flag is set, so a 0 that was given (N0v) differs from
    // one that was not (N0).
    out += "N" + std::to_string(s->Number) + (s->NumberValid ? "v" : "") + " S" +
           std::to_string(s->StepOver) + (s->StepOverValid ? "v" : "") + " W" +
           std::to_string(s->DwellTime) + (s->DwellTimeValid ? "v" : "") + " F" +
           std::to_string(s->PathSpeed) + (s->PathSpeedValid ? "v" : "") + " M" +
           std::to_string(s->M1) + (s->M1Valid ? "v" : "") + "," + std::to_string(s->M2) +
           (s->M2Valid ? "v" : "") + "," + std::to_string(s->M3) + (s->M3Valid ? "v" : "") + " D" +
           std::to_string(s->D) + (s->DValid ? "v" : "") + " L" + std::to_string(s->SubProg) +
           (s->SubProgValid ? "v" : "") + " P" + std::to_string(s->LoopCount) +
           (s->LoopCountValid ? "v" : "") + ":";
    for (const auto& d : *s->DriveStms)
      out += " [" + std::to_string(d->Axis) + (d->AxisValid ? "v" : "") + " " +
             std::to_string(d->Position) + (d->PositionValid ? "v" : "") + " " +
             std::to_string(d->Speed) + (d->SpeedValid ? "v" : "") + " G" + std::to_string(d->G1) +
             (d->G1Valid ? "v" : "") + "," + std::to_string(d->G2) + (d->G2Valid ? "v" : "") + "," +
             std::to_string(d->G3) + (d->G3Valid ? "v" : "") + "," + std::to_string(d->G4) +
             (d->G4Valid ? "v" : "") + " >" + std::to_string(d->NextStm) +
             (d->NextStmValid ? "v" : "") + "]";
    out += "\n";
  }
  return out;
}

// The check as its steps describe it, compiling into a program.
inline Outcome PlainCompile(const std::string& text, int16_t comma,
                            std::shared_ptr<axlion::CControlDefaults> defaults) {
  auto lines = PlainTokenize(text);
  CWorkCollection work;
  work.Lines(lines);
  CParseElement parse;
  CCompileControl build;
  CCheckControl check;
  auto scratch = std::make_shared<axlion::CControlProgram>();
  std::shared_ptr<axlion::CControlStatement> current;
  const auto giveChecker = [&] {
    check.mObjControlStatement = current;
    check.mObjGrenzDefaults = defaults;
    check.ControlProgramRef = scratch;
    check.mColFunctions = defaults->GFunctions;
  };
  Outcome out;
  long lastLine = 0, lastSourceLine = 0;
  // NextLine takes i by reference and sets it to -1 when no line is left.
  for (long i = 0;;) {
    auto line = work.NextLine(i);
    if (i == -1) break;
    parse.mObjGrenzDefaults = defaults;
    parse.mColGFunctions = defaults->GFunctions;
    parse.mCommaHandle = comma;
    int16_t error = PlainParse(parse, *line);
    if (error != 0) {
      out.errors.emplace_back(i, error);
      out.sourceLines.push_back(line->LineNumber);
    } else {
      // The statement joins the program before it is built and checked, with a drive list of its
      // own; a failure takes it out again.
      current =
          scratch->Add(0, 0, 0, std::make_shared<axlion::CControlDriveStms>(), 0, 0, 0, 0, 0, 0, 0);
      build.mObjControl = current;
      // The builder gets copies of these two, so the parser's own strings stay as parsed.
      std::string feedAxes = parse.fAxes, speeds = parse.Speed;
      error = build.CompileControlProgram(parse.Number, parse.StepOver, parse.Axes, feedAxes,
                                          parse.G1, parse.G2, parse.G3, parse.G4, parse.PathSpeed,
                                          parse.Position, speeds, parse.D, parse.M1, parse.M2,
                                          parse.M3, parse.LoopCount, parse.SubProg);
      if (error == 0) {
        giveChecker();
        check.CheckControlStatement(error);
      }
      if (error != 0) {
        // The failed statement is the last one, at index Count(). Once removed, it is absent from
        // later checks and from Describe.
        scratch->Remove(scratch->Count());
        out.errors.emplace_back(i, error);
        out.sourceLines.push_back(line->LineNumber);
      }
    }
    lastLine = i;
    lastSourceLine = line->LineNumber;
    i = i + 1;
  }
  // Needed here too: a text without lines never reached the call in the loop.
  giveChecker();
  int16_t error = 0;
  check.CheckControlProgram(error);
  if (error != 0) {
    // An error of the whole program has no line of its own and is booked on the last line read, or
    // on 0 if there was none.
    out.errors.emplace_back(lastLine, error);
    out.sourceLines.push_back(lastSourceLine);
  }
  for (const auto& line : *lines) {
    for (const auto& w : *line->ColObjects) out.text += w + " ";
    // The last character becomes the line feed: "N10 G1 " ends as "N10 G1" and a line feed. A line
    // without words needs this blank, or the previous line's feed would be overwritten instead.
    if (line->ColObjects->Count() == 0) out.text += " ";
    out.text.back() = '\n';
  }
  out.program = Describe(*scratch);
  return out;
}

}  // namespace motion_compiler::plain
