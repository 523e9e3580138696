// Sorn instruction-set library (platform stand-in): the instruction
// database, the CPU definitions and the loader of the database file.
//
// File format (one table per section; '#' starts a comment; fields are
// separated by blanks; a field with blanks is written in double quotes; "-"
// leaves a field at its default):
//
//   [cpus]                      then a header line naming the columns
//   [set NAME generation=G]     (optional base=OTHER copies an earlier set)
//   [add NAME]                  more rows for set NAME, with their own columns
//   [amend NAME...]             rows that change columns of definitions each
//                               set NAME already has (instance, in_virtual,
//                               inout, in_invalid, in_optional, out_optional,
//                               in_ids, out_ids, in_indirect, out_indirect),
//                               keeping the rest; a
//                               mnemonic given must be the definition's
//   [errors]
//
// The first line after a section header names its columns; every further
// line is one row with exactly that many fields.
#include "sorn/instructionset.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <utility>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "platform/diagnostics.h"
#include "platform/modulepath.h"
#include "platform/pages.h"
#include "platform/stagedfile.h"
#include "sorn/sorn.h"

namespace {

// A database that fails the run: an error of the run through the hosts'
// printer (in every form it prints) and a line on the console.
void ReportDatabaseFailure(const std::string& message) {
  platform::diag::Diagnostic d;
  d.kind = platform::diag::Kind::kError;
  d.text = message;
  platform::diag::Emit(d);
  SornConsoleOutput(message.c_str(), 1, -1);
}

// Limits of the database file, each with its reason.
constexpr std::size_t kMaxFileBytes = 4u << 20;  // the shipped table is a few KiB
constexpr std::size_t kMaxLineBytes = 4096;      // one instruction per line
constexpr std::size_t kMaxColumns = 64;          // named columns of one table
constexpr MoxInstrId kMaxInstrId = 65535;        // ids travel as 16-bit values in block files
constexpr int kMaxOperands = 16;                 // an instruction proxy has sixteen operand slots
constexpr int kMaxGroup = 255;                   // groups above 32 are refused where used, not here
constexpr long long kAnyDataType = 32;           // an operand that takes any type

}  // namespace

// The bytes of a database image, read into room of the file's size that is
// not cleared first (the read fills it).
struct SornImageBytes {
  std::unique_ptr<char[]> bytes;
  std::size_t length = 0, room = 0;
  const char* data() const { return bytes.get(); }
  std::size_t size() const { return length; }
};

namespace {

struct Database {
  std::vector<std::unique_ptr<HInstructionSet>> sets;
  std::vector<std::unique_ptr<HCpuDefinition>> cpus;
  std::map<unsigned, std::string> errors;
  // A database read from its image finds its error texts in the image
  // instead, by ascending code.
  std::shared_ptr<const SornImageBytes> image;
  std::vector<std::pair<unsigned, std::string_view>> errorsInImage;
  bool loaded = false;
};

// Never destroyed: taking some thousand definitions apart at exit would
// cost a run as much as making them.
Database& Db() {
  static Database& db = *new Database;
  return db;
}

HInstructionSet* g_currentSet = nullptr;
bool g_currentSetChosen = false;

}  // namespace

// Builds a Database from text; a friend of the database classes.
class SornDatabaseLoader {
 public:
  SornDatabaseLoader(const std::string& name, Database& out) : name_(name), db_(out) {}

  // Read, or refused with the line (none for a fault of the whole text)
  // and what is wrong; db is left as it is only when read.
  platform::DataFileResult Load(const std::string& text);

 private:
  enum class Section { None, Cpus, Set, Errors };

  bool Fail(const std::string& what) {
    err_ = platform::DataFileResult::Refused(
        name_, line_ > 0 ? line_ : platform::DataFileResult::kNoLine, what);
    return false;
  }
  bool Tokenize(const std::string& line, std::vector<std::string>& out);
  bool StartSection(const std::string& raw);
  bool Row(const std::vector<std::string>& fields);
  bool CpuRow(const std::vector<std::string>& fields);
  bool SetRow(const std::vector<std::string>& fields);
  bool AmendRow(const std::vector<std::string>& fields, MoxInstrId id, HInstructionSet& set);
  bool InOutList(const std::vector<std::string>& fields, HInstructionDefinition& def);
  // in_optional, out_optional: the operands that may be left unwired (not
  // required).
  bool OptionalLists(const std::vector<std::string>& fields, HInstructionDefinition& def);
  // in_indirect, out_indirect: the operands an indirect operand (a
  // pointer's word) may stand at; refused on a pin that holds no word.
  bool IndirectLists(const std::vector<std::string>& fields, HInstructionDefinition& def);
  // in_invalid: INPUT:MASK pairs, the memory areas the input may not use.
  bool InvalidList(const std::vector<std::string>& fields, HInstructionDefinition& def);
  bool ErrorRow(const std::vector<std::string>& fields);
  bool Int(const std::string& column, const std::string& text, long long lo, long long hi,
           long long& out);
  bool TypeList(const std::string& column, const std::string& text,
                std::vector<HOperandDetails>& out);
  bool FlowList(const std::string& column, const std::string& text,
                std::vector<HOperandDetails>& ops);
  // in_ids/out_ids: one name per declared operand, in order ("-" none).
  bool IdList(const std::string& column, const std::string& text,
              std::vector<HOperandDetails>& ops);
  // A comma list of operand indexes (in_bylen/out_bylen: the size follows
  // the length input; in_virtual: the input occupies no row of a box;
  // in_const: a constant may be wired to the input; inout: an in/out
  // input);
  // mark is applied to each.
  bool IndexList(const std::string& column, const std::string& text,
                 std::vector<HOperandDetails>& ops,
                 const std::function<void(HOperandDetails&)>& mark);
  // The row's field of a column, null when absent or "-". column is a string
  // literal: its address keys a cache of the header's positions.
  const std::string* Field(const std::vector<std::string>& fields, const char* column) const;
  bool Finish();

  std::string name_;
  Database& db_;
  platform::DataFileResult err_;
  int line_ = 0;
  Section section_ = Section::None;
  bool cpusForTests_ = false;  // the rows of a "[cpus tests]" section
  std::vector<std::string> columns_;
  // The header's columns by name (Field is asked some thirty times a row).
  std::map<std::string, std::size_t, std::less<>> columnAt_;
  // The same by the address of the caller's column name (its literal):
  // npos for a column the header does not name.
  mutable std::unordered_map<const char*, std::size_t> columnAtLiteral_;
  HInstructionSet* set_ = nullptr;
  bool amend_ = false;  // the rows of an "[amend NAME...]" section
  std::vector<HInstructionSet*> amended_;  // its sets
  std::set<MoxInstrId> seenInSection_;
};

bool SornDatabaseLoader::Tokenize(const std::string& line, std::vector<std::string>& out) {
  out.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    std::string tok;
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\' && i < line.size()) {
          char e = line[i++];
          tok += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
          tok += d;
        }
      }
      if (!closed) return Fail("unterminated quoted field");
    } else {
      const std::size_t from = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
             line[i] != '#')
        ++i;
      tok.assign(line, from, i - from);
    }
    out.push_back(std::move(tok));
  }
  return true;
}

namespace {

// Calls each(item) for every item of a comma list, as std::getline(',')
// splits it (no item after a final comma); stops at the first false.
template <typename Each>
bool ForEachItem(const std::string& text, Each each) {
  std::string item;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    item.assign(text, at, comma - at);
    if (!each(item)) return false;
    at = comma + 1;
  }
  return true;
}

}  // namespace

bool SornDatabaseLoader::Int(const std::string& column, const std::string& text, long long lo,
                             long long hi, long long& out) {
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || errno != 0 || !end || *end != '\0')
    return Fail("column '" + column + "': '" + text + "' is not a number");
  if (v < lo || v > hi)
    return Fail("column '" + column + "': " + text + " is out of range (" + std::to_string(lo) +
                " to " + std::to_string(hi) + ")");
  out = v;
  return true;
}

bool SornDatabaseLoader::TypeList(const std::string& column, const std::string& text,
                                  std::vector<HOperandDetails>& out) {
  out.clear();
  return ForEachItem(text, [&](const std::string& item) {
    long long t = 0;
    if (!Int(column, item, 0, 255, t)) return false;
    HOperandDetails d;
    d.SetDataType(static_cast<EDataType>(t));
    // The elements the operand reaches: one of its type; an operand of
    // any type (32, what SIZEOF measures) reaches nothing.
    d.m_parameterLength = t == kAnyDataType ? 0 : 1;
    out.push_back(d);
    if (static_cast<int>(out.size()) > kMaxOperands)
      return Fail("column '" + column + "': too many operands (limit is " +
                  std::to_string(kMaxOperands) + ")");
    return true;
  });
}

bool SornDatabaseLoader::FlowList(const std::string& column, const std::string& text,
                                  std::vector<HOperandDetails>& ops) {
  return ForEachItem(text, [&](const std::string& item) {
    long long n = 0;
    if (!Int(column, item, 0, kMaxOperands - 1, n)) return false;
    if (n >= static_cast<long long>(ops.size()))
      return Fail("column '" + column + "': operand " + item + " is not declared");
    ops[static_cast<std::size_t>(n)].SetRequiresFlow(true);
    return true;
  });
}

bool SornDatabaseLoader::IdList(const std::string& column, const std::string& text,
                                std::vector<HOperandDetails>& ops) {
  std::size_t n = 0;
  return ForEachItem(text, [&](const std::string& item) {
    if (n >= ops.size())
      return Fail("column '" + column + "': more names than declared operands");
    ops[n++].SetIdentifier(item == "-" ? std::string() : item);
    return true;
  });
}

bool SornDatabaseLoader::IndexList(const std::string& column, const std::string& text,
                                   std::vector<HOperandDetails>& ops,
                                   const std::function<void(HOperandDetails&)>& mark) {
  return ForEachItem(text, [&](const std::string& item) {
    long long n = 0;
    if (!Int(column, item, 0, kMaxOperands - 1, n)) return false;
    if (n >= static_cast<long long>(ops.size()))
      return Fail("column '" + column + "': operand " + item + " is not declared");
    mark(ops[static_cast<std::size_t>(n)]);
    return true;
  });
}

const std::string* SornDatabaseLoader::Field(const std::vector<std::string>& fields,
                                             const char* column) const {
  auto [at, added] = columnAtLiteral_.try_emplace(column, std::string::npos);
  if (added) {
    const auto it = columnAt_.find(std::string_view(column));
    if (it != columnAt_.end()) at->second = it->second;
  }
  if (at->second == std::string::npos) return nullptr;
  const std::string& field = fields[at->second];
  return field == "-" ? nullptr : &field;
}

bool SornDatabaseLoader::StartSection(const std::string& raw) {
  std::string head = raw.substr(raw.find('[') + 1);
  std::size_t close = head.find(']');
  if (close == std::string::npos) return Fail("section header without ']'");
  std::vector<std::string> words;
  if (!Tokenize(head.substr(0, close), words) || words.empty()) return Fail("empty section header");
  columns_.clear();
  columnAt_.clear();
  columnAtLiteral_.clear();
  seenInSection_.clear();
  set_ = nullptr;
  amend_ = false;
  amended_.clear();
  // "[cpus]", or "[cpus tests]" for definitions that exist only for tests.
  if (words[0] == "cpus" && (words.size() == 1 || (words.size() == 2 && words[1] == "tests"))) {
    section_ = Section::Cpus;
    cpusForTests_ = words.size() == 2;
    return true;
  }
  if (words[0] == "errors" && words.size() == 1) {
    section_ = Section::Errors;
    return true;
  }
  if ((words[0] == "add" && words.size() == 2) || (words[0] == "amend" && words.size() >= 2)) {
    // More rows for a set defined above, under a column header of their
    // own; or changes to some columns of the rows of one or more sets.
    for (std::size_t w = 1; w < words.size(); ++w) {
      HInstructionSet* found = nullptr;
      for (const auto& s : db_.sets)
        if (s->name_ == words[w].c_str()) found = s.get();
      if (!found) return Fail("set '" + words[w] + "' to " + words[0] + " is not defined above");
      set_ = found;
      amended_.push_back(found);
    }
    section_ = Section::Set;
    amend_ = words[0] == "amend";
    return true;
  }
  if (words[0] != "set")
    return Fail("unknown section '" + words[0] + "' (expected cpus, set, add, amend or errors)");
  if (words.size() < 3) return Fail("a set needs a name and generation=");
  const std::string& name = words[1];
  for (const auto& s : db_.sets)
    if (s->name_ == name.c_str()) return Fail("set '" + name + "' is defined twice");
  auto set = std::make_unique<HInstructionSet>();
  set->name_ = name.c_str();
  bool haveGeneration = false;
  for (std::size_t i = 2; i < words.size(); ++i) {
    std::size_t eq = words[i].find('=');
    if (eq == std::string::npos) return Fail("set option '" + words[i] + "' is not key=value");
    std::string key = words[i].substr(0, eq), value = words[i].substr(eq + 1);
    if (key == "generation") {
      long long g = 0;
      if (!Int("generation", value, 0, 3, g)) return false;
      if (g == 1) return Fail("generation 1 does not exist (use 2, 3, or 0 for the newer family)");
      set->generation_ = static_cast<int>(g);
      haveGeneration = true;
    } else if (key == "base") {
      const HInstructionSet* base = nullptr;
      for (const auto& s : db_.sets)
        if (s->name_ == value.c_str()) base = s.get();
      if (!base) return Fail("base set '" + value + "' is not defined above");
      set->rows_ = base->rows_;
    } else {
      return Fail("unknown set option '" + key + "'");
    }
  }
  if (!haveGeneration) return Fail("set '" + name + "' has no generation=");
  set_ = set.get();
  db_.sets.push_back(std::move(set));
  section_ = Section::Set;
  return true;
}

bool SornDatabaseLoader::CpuRow(const std::vector<std::string>& f) {
  auto cpu = std::make_unique<HCpuDefinition>();
  const std::string* name = Field(f, "name");
  const std::string* db = Field(f, "db");
  const std::string* plc = Field(f, "plc_type");
  if (!name || !db || !plc) return Fail("a cpu needs name, plc_type and db");
  long long v = 0;
  if (!Int("plc_type", *plc, 0, 2, v)) return false;
  cpu->plcType_ = static_cast<int>(v);
  if (const std::string* s = Field(f, "rack_code")) {
    if (!Int("rack_code", *s, 0, 0xFFFF, v)) return false;
    cpu->rackCode_ = static_cast<int>(v);
  }
  if (const std::string* s = Field(f, "max_pdt_size")) {
    if (!Int("max_pdt_size", *s, 0, 0xFFFFFFFFll, v)) return false;
    cpu->maxPdtFileSize_ = static_cast<DWORD>(v);
  }
  cpu->name_ = name->c_str();
  cpu->dbName_ = db->c_str();
  cpu->forTests_ = cpusForTests_;
  for (const auto& c : db_.cpus)
    if (c->name_ == cpu->name_) return Fail("cpu '" + *name + "' is defined twice");
  db_.cpus.push_back(std::move(cpu));
  return true;
}

bool SornDatabaseLoader::ErrorRow(const std::vector<std::string>& f) {
  const std::string* code = Field(f, "code");
  const std::string* text = Field(f, "text");
  if (!code || !text) return Fail("an error needs code and text");
  long long v = 0;
  if (!Int("code", *code, 0, 0xFFFFFFFFll, v)) return false;
  if (db_.errors.count(static_cast<unsigned>(v)))
    return Fail("error " + *code + " is defined twice");
  db_.errors[static_cast<unsigned>(v)] = *text;
  return true;
}

// inout: the in-out parameters by their input's index; the output of the
// same index (the same row of a box) is the parameter's output side and is
// marked too.
bool SornDatabaseLoader::InOutList(const std::vector<std::string>& f, HInstructionDefinition& def) {
  const std::string* s = Field(f, "inout");
  if (!s) return true;
  return ForEachItem(*s, [&](const std::string& item) {
    long long n = 0;
    if (!Int("inout", item, 0, kMaxOperands - 1, n)) return false;
    const auto i = static_cast<std::size_t>(n);
    if (i >= def.inputs_.size()) return Fail("column 'inout': operand " + item + " is not declared");
    def.inputs_[i].SetVarInOut(true);
    if (i < def.outputs_.size()) def.outputs_[i].SetVarInOut(true);
    return true;
  });
}

bool SornDatabaseLoader::OptionalLists(const std::vector<std::string>& f,
                                       HInstructionDefinition& def) {
  auto optional = [](HOperandDetails& d) {
    d.SetBoxRules(d.IsVirtual(), false, d.IsVarInOut(), d.CanBeFlow());
  };
  const std::string* in = Field(f, "in_optional");
  const std::string* out = Field(f, "out_optional");
  return (!in || IndexList("in_optional", *in, def.inputs_, optional)) &&
         (!out || IndexList("out_optional", *out, def.outputs_, optional));
}

// An indirect operand is a pointer's word that names one value of the
// pin's type at run time: a pin of one elementary value of a byte or more
// takes it, never a bit, a power flow, an instance, measured memory, a
// structure, a constant-only input or a size given by the box's length (a
// called block's parameter, data type 30, is typed by that block).
bool SornDatabaseLoader::IndirectLists(const std::vector<std::string>& f,
                                       HInstructionDefinition& def) {
  constexpr int kBit = 1, kBool = 2, kInstance = 12, kFlow = 25, kCalledBlock = 30,
                kMeasured = 32, kStructure = 36;
  bool fit = true;
  std::string why;
  auto mark = [&](HOperandDetails& d) {
    const int t = static_cast<int>(d.GetDataType());
    for (const int none : {kBit, kBool, kInstance, kFlow, kCalledBlock, kMeasured, kStructure})
      if (t == none) why = "of data type " + std::to_string(t);
    if (d.MustBeConstant()) why = "that takes a constant only";
    if (d.ArrayLengthCheckBasedOnLen()) why = "sized by the box's length";
    if (!why.empty()) fit = false;
    d.SetCanBeIndirect(true);
  };
  for (const auto& [column, ops] : {std::pair<const char*, std::vector<HOperandDetails>*>{
                                        "in_indirect", &def.inputs_},
                                    {"out_indirect", &def.outputs_}}) {
    const std::string* s = Field(f, column);
    if (!s) continue;
    if (!IndexList(column, *s, *ops, mark)) return false;
    if (!fit)
      return Fail("column '" + std::string(column) + "': an operand " + why +
                  " takes no indirect operand");
  }
  return true;
}

bool SornDatabaseLoader::InvalidList(const std::vector<std::string>& f,
                                     HInstructionDefinition& def) {
  const std::string* s = Field(f, "in_invalid");
  if (!s) return true;
  return ForEachItem(*s, [&](const std::string& item) {
    const std::size_t colon = item.find(':');
    long long n = 0, mask = 0;
    if (colon == std::string::npos)
      return Fail("column 'in_invalid': '" + item + "' is not INPUT:MASK");
    if (!Int("in_invalid", item.substr(0, colon), 0, kMaxOperands - 1, n) ||
        !Int("in_invalid", item.substr(colon + 1), 0, 0xFFFFFFFFll, mask))
      return false;
    const auto i = static_cast<std::size_t>(n);
    if (i >= def.inputs_.size())
      return Fail("column 'in_invalid': operand " + std::to_string(n) + " is not declared");
    def.inputs_[i].SetInvalidRegion(static_cast<std::uint32_t>(mask));
    return true;
  });
}

// A row of an [amend] section: the set's definition of the id with the
// columns given changed. Only columns that mark what a definition already
// declares are taken: no operand list is rebuilt.
bool SornDatabaseLoader::AmendRow(const std::vector<std::string>& f, MoxInstrId id,
                                  HInstructionSet& set) {
  static const std::set<std::string> amendable = {"id",         "mnemonic",     "instance", "in_virtual",
                                                 "inout",      "in_invalid",   "in_ids",   "out_ids",
                                                 "in_optional", "out_optional", "in_indirect",
                                                 "out_indirect"};
  for (const std::string& column : columns_)
    if (!amendable.count(column))
      return Fail("column '" + column +
                  "' cannot be amended (instance, in_virtual, inout, in_invalid, in_ids, "
                  "out_ids, in_optional, out_optional, in_indirect, out_indirect)");
  const auto found = set.rows_.find(id);
  if (found == set.rows_.end())
    return Fail("id " + std::to_string(id) + " to amend is not defined in set '" +
                set.name_.GetString() + "'");
  // The mnemonic, when given, says which instruction the row means.
  if (const std::string* m = Field(f, "mnemonic"); m && *m != found->second->mnemonic_)
    return Fail("id " + std::to_string(id) + " of set '" + set.name_.GetString() + "' is " +
                found->second->mnemonic_ + ", not " + *m);
  auto def = std::make_unique<HInstructionDefinition>(*found->second);
  long long v = 0;
  if (const std::string* s = Field(f, "instance")) {
    if (!Int("instance", *s, 0, 0xFFFF, v)) return false;
    def->instanceSize_ = static_cast<WORD>(v);
  }
  auto isVirtual = [](HOperandDetails& d) {
    d.SetBoxRules(true, d.IsRequired() != 0, d.IsVarInOut(), d.CanBeFlow());
  };
  if (const std::string* s = Field(f, "in_virtual");
      s && !IndexList("in_virtual", *s, def->inputs_, isVirtual))
    return false;
  if (!InOutList(f, *def) || !InvalidList(f, *def) || !OptionalLists(f, *def)) return false;
  if (const std::string* s = Field(f, "in_ids"); s && !IdList("in_ids", *s, def->inputs_))
    return false;
  if (const std::string* s = Field(f, "out_ids"); s && !IdList("out_ids", *s, def->outputs_))
    return false;
  if (!IndirectLists(f, *def)) return false;
  set.Put(id, std::move(def));
  return true;
}

// Long by design: one row of the instruction table, a field per column in
// the order of the table's columns.
bool SornDatabaseLoader::SetRow(const std::vector<std::string>& f) {
  static const std::set<std::string> known = {
      "id",        "mnemonic", "code",      "group", "timer",   "rule",    "complex", "il",
      "il_direct", "il_accum", "il_nested", "ld2il", "stack",   "accum",   "class",   "dtype",
      "instance",  "flags",    "in",        "out",   "flow_in", "flow_out",
      "in_ids",    "out_ids",  "in_bylen",  "out_bylen", "in_virtual", "in_const", "in_mustconst", "inout", "in_check",
      "in_sizeref", "in_invalid", "in_optional", "out_optional", "in_indirect", "out_indirect"};
  const std::string* idText = Field(f, "id");
  if (!idText) return Fail("an instruction needs an id");
  long long v = 0;
  if (!Int("id", *idText, 0, kMaxInstrId, v)) return false;
  auto id = static_cast<MoxInstrId>(v);
  if (!seenInSection_.insert(id).second)
    return Fail("id " + *idText + " is defined twice in this set");
  if (amend_) {
    for (HInstructionSet* set : amended_)
      if (!AmendRow(f, id, *set)) return false;
    return true;
  }

  auto def = std::make_unique<HInstructionDefinition>();
  def->id_ = id;
  if (const std::string* s = Field(f, "mnemonic")) def->mnemonic_ = *s;
  struct IntColumn {
    const char* column;
    long long lo, hi;
    std::function<void(long long)> set;
  };
  HInstructionDefinition* d = def.get();
  const IntColumn ints[] = {
      {"code", 0, 0xFFFFFFFFll, [d](long long x) { d->code_ = static_cast<DWORD>(x); }},
      {"group", 0, kMaxGroup, [d](long long x) { d->group_ = static_cast<int>(x); }},
      {"timer", 0, 0xFFFF, [d](long long x) { d->timerType_ = static_cast<WORD>(x); }},
      {"rule", 0, 0xFFFF, [d](long long x) { d->rule_ = static_cast<EProxyRules>(x); }},
      {"complex", 0, 0xFFFF, [d](long long x) { d->complex_ = static_cast<EComplexTypes>(x); }},
      {"il", 0, kMaxInstrId, [d](long long x) { d->ilId_ = static_cast<MoxInstrId>(x); }},
      {"il_direct", 0, kMaxInstrId,
       [d](long long x) { d->ilDirect_ = static_cast<MoxInstrId>(x); }},
      {"il_accum", 0, kMaxInstrId, [d](long long x) { d->ilAccum_ = static_cast<MoxInstrId>(x); }},
      {"il_nested", 0, kMaxInstrId,
       [d](long long x) { d->ilNested_ = static_cast<MoxInstrId>(x); }},
      {"ld2il", 0, 326, [d](long long x) { d->ld2il_ = static_cast<int>(x); }},
      {"stack", 0, 255, [d](long long x) { d->stackEffect_ = static_cast<int>(x); }},
      {"accum", 0, 255, [d](long long x) { d->accumEffect_ = static_cast<int>(x); }},
      {"class", 0, 255, [d](long long x) { d->class_ = static_cast<int>(x); }},
      {"dtype", 0, 255, [d](long long x) { d->dataType_ = static_cast<EDataType>(x); }},
      {"instance", 0, 0xFFFF, [d](long long x) { d->instanceSize_ = static_cast<WORD>(x); }},
  };
  for (const auto& c : ints) {
    if (const std::string* s = Field(f, c.column)) {
      if (!Int(c.column, *s, c.lo, c.hi, v)) return false;
      c.set(v);
    }
  }
  if (def->rule_ == PROXY_RULE_INVALID)
    return Fail("rule 76 is reserved: it is the failure value of the rule lookup");
  if (const std::string* s = Field(f, "flags")) {
    const bool ok = ForEachItem(*s, [&](const std::string& flag) {
      if (flag == "function")
        def->isFunction_ = 1;
      else if (flag == "fb")
        def->isFunctionBlock_ = 1;
      else if (flag == "eno")
        def->hasEno_ = 1;
      else if (flag == "flowout")
        def->hasNonEnoFlow_ = 1;
      else
        return Fail("column 'flags': unknown flag '" + flag + "' (function, fb, eno, flowout)");
      return true;
    });
    if (!ok) return false;
  }
  if (id == 0 && def->isFunction_)
    return Fail("id 0 cannot be a function: 0 is the failure value of the code lookup");
  if (const std::string* s = Field(f, "in"); s && !TypeList("in", *s, def->inputs_)) return false;
  if (const std::string* s = Field(f, "out"); s && !TypeList("out", *s, def->outputs_))
    return false;
  if (const std::string* s = Field(f, "flow_in"); s && !FlowList("flow_in", *s, def->inputs_))
    return false;
  if (const std::string* s = Field(f, "flow_out"); s && !FlowList("flow_out", *s, def->outputs_))
    return false;
  if (const std::string* s = Field(f, "in_ids"); s && !IdList("in_ids", *s, def->inputs_))
    return false;
  if (const std::string* s = Field(f, "out_ids"); s && !IdList("out_ids", *s, def->outputs_))
    return false;
  auto byLen = [](HOperandDetails& d) { d.SetArrayLengthCheckBasedOnLen(true); };
  auto isVirtual = [](HOperandDetails& d) {
    d.SetBoxRules(true, d.IsRequired() != 0, d.IsVarInOut(), d.CanBeFlow());
  };
  if (const std::string* s = Field(f, "in_bylen"); s && !IndexList("in_bylen", *s, def->inputs_, byLen))
    return false;
  if (const std::string* s = Field(f, "out_bylen"); s && !IndexList("out_bylen", *s, def->outputs_, byLen))
    return false;
  auto canBeConstant = [](HOperandDetails& d) { d.SetConstantRules(true, d.MustBeConstant()); };
  if (const std::string* s = Field(f, "in_virtual");
      s && !IndexList("in_virtual", *s, def->inputs_, isVirtual))
    return false;
  if (const std::string* s = Field(f, "in_const");
      s && !IndexList("in_const", *s, def->inputs_, canBeConstant))
    return false;
  // in_sizeref: a size reference (the measured memory's bytes) precedes
  // the input's operand.
  auto sizeReference = [](HOperandDetails& d) { d.m_sizeReference = 1; };
  if (const std::string* s = Field(f, "in_sizeref");
      s && !IndexList("in_sizeref", *s, def->inputs_, sizeReference))
    return false;
  auto mustBeConstant = [](HOperandDetails& d) { d.SetConstantRules(true, true); };
  if (const std::string* s = Field(f, "in_mustconst");
      s && !IndexList("in_mustconst", *s, def->inputs_, mustBeConstant))
    return false;
  if (!InOutList(f, *def) || !InvalidList(f, *def) || !OptionalLists(f, *def) ||
      !IndirectLists(f, *def))
    return false;
  // in_check: INPUT:KIND pairs, the constant check of the input (1 to 21,
  // 25 to 27; 22 to 24 and above 27 name no check).
  if (const std::string* s = Field(f, "in_check");
      s && !ForEachItem(*s, [&](const std::string& item) {
        const std::size_t colon = item.find(':');
        long long n = 0, kind = 0;
        if (colon == std::string::npos)
          return Fail("column 'in_check': '" + item + "' is not INPUT:KIND");
        if (!Int("in_check", item.substr(0, colon), 0, kMaxOperands - 1, n) ||
            !Int("in_check", item.substr(colon + 1), 1, 27, kind))
          return false;
        if (kind >= 22 && kind <= 24)
          return Fail("column 'in_check': kind " + std::to_string(kind) + " is no check");
        if (n >= static_cast<long long>(def->inputs_.size()))
          return Fail("column 'in_check': operand " + std::to_string(n) + " is not declared");
        def->inputs_[static_cast<std::size_t>(n)].SetConstantCheck(static_cast<int>(kind));
        return true;
      }))
    return false;
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (!known.count(columns_[i]) && f[i] != "-") def->attributes_[columns_[i]] = f[i];
  def->ReadIntColumns();
  set_->Put(id, std::move(def));
  return true;
}

bool SornDatabaseLoader::Row(const std::vector<std::string>& fields) {
  if (section_ == Section::None) return Fail("a row before any section header");
  if (columns_.empty()) {
    if (fields.size() > kMaxColumns)
      return Fail("too many columns (limit is " + std::to_string(kMaxColumns) + ")");
    std::set<std::string> unique(fields.begin(), fields.end());
    if (unique.size() != fields.size()) return Fail("a column is named twice");
    columns_ = fields;
    for (std::size_t i = 0; i < columns_.size(); ++i) columnAt_.emplace(columns_[i], i);
    return true;
  }
  if (fields.size() != columns_.size())
    return Fail("row has " + std::to_string(fields.size()) + " fields, the header names " +
                std::to_string(columns_.size()));
  switch (section_) {
    case Section::Cpus:
      return CpuRow(fields);
    case Section::Set:
      return SetRow(fields);
    case Section::Errors:
      return ErrorRow(fields);
    case Section::None:
      break;
  }
  return false;
}

bool SornDatabaseLoader::Finish() {
  for (const auto& cpu : db_.cpus) {
    const HInstructionSet* set = nullptr;
    for (const auto& s : db_.sets)
      if (s->name_ == cpu->dbName_) set = s.get();
    if (!set)
      return Fail("cpu '" + cpu->name_.str() + "' names the set '" + cpu->dbName_.str() +
                  "', which is not defined");
    bool gen3 = cpu->plcType_ != 0;
    if ((gen3 && set->generation_ != 3) || (!gen3 && set->generation_ != 2))
      return Fail("cpu '" + cpu->name_.str() + "' of PLC type " + std::to_string(cpu->plcType_) +
                  " needs a generation-" + (gen3 ? "3" : "2") + " set");
  }
  return true;
}

platform::DataFileResult SornDatabaseLoader::Load(const std::string& text) {
  if (text.size() > kMaxFileBytes) {
    Fail("file too large (limit is " + std::to_string(kMaxFileBytes) + " bytes)");
  } else {
    std::string raw;
    bool ok = true;
    for (std::size_t at = 0; ok && at < text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      raw.assign(text, at, end - at);
      at = end + 1;
      ++line_;
      if (raw.size() > kMaxLineBytes) {
        ok = Fail("line too long (limit is " + std::to_string(kMaxLineBytes) + " bytes)");
        break;
      }
      if (raw.find('\0') != std::string::npos) {
        ok = Fail("line holds a zero byte");
        break;
      }
      std::vector<std::string> tokens;
      if (!Tokenize(raw, tokens)) {
        ok = false;
        break;
      }
      if (tokens.empty()) continue;
      if (!tokens[0].empty() && tokens[0][0] == '[')
        ok = StartSection(raw);
      else
        ok = Row(tokens);
    }
    if (ok) {
      line_ = 0;
      ok = Finish();
    }
    if (ok) {
      db_.loaded = true;
      return platform::DataFileResult::Read();
    }
  }
  return err_;
}

// ---------------------------------------------------------------------------
// The database image.
//
// Layout (integers little-endian, a text as its u32 length and bytes):
//   header   "SORNIMG1", u32 format version, u32 body size, u64 text size,
//            u64 hash of the text, u64 hash of the body
//   body     u32 count and the CPU definitions (name, u32 PLC type, u32
//            rack code, u32 block-file limit, u8 for tests, set name)
//            u32 count and the error texts (u32 code, text)
//            u32 count and the sets (name, u32 generation, u32 record
//            count, u32 offset of the set's list of record offsets)
//            the sets' lists (u32 offsets of records, ascending ids)
//            the records, each once however many sets share it

namespace {

constexpr char kImageMagic[8] = {'S', 'O', 'R', 'N', 'I', 'M', 'G', '1'};
constexpr std::uint32_t kImageVersion = 1;
constexpr std::size_t kImageHeader = 8 + 4 + 4 + 8 + 8 + 8;
constexpr std::size_t kMaxImageBytes = 64u << 20;

// A hash over eight bytes a step; it tells whether an image belongs to a
// text and whether it came through intact, no more.
std::uint64_t ImageHash(const char* data, std::size_t size) {
  std::uint64_t h = 0x6A09E667F3BCC909ull ^ size;
  auto mix = [&h](std::uint64_t w) {
    h ^= w * 0x9E3779B97F4A7C15ull;
    h = ((h << 31) | (h >> 33)) * 0xC2B2AE3D27D4EB4Full;
  };
  std::size_t at = 0;
  // Four words a step, mixed in turn as one at a time would (fewer steps).
  for (; at + 32 <= size; at += 32) {
    std::uint64_t w[4];
    std::memcpy(w, data + at, sizeof w);
    mix(w[0]);
    mix(w[1]);
    mix(w[2]);
    mix(w[3]);
  }
  for (; at + 8 <= size; at += 8) {
    std::uint64_t w;
    std::memcpy(&w, data + at, 8);
    mix(w);
  }
  std::uint64_t tail = 0;
  for (std::size_t k = 0; at + k < size; ++k)
    tail |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[at + k])) << (8 * k);
  mix(tail);
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

class ImageWriter {
 public:
  template <typename T>
  void Put(T v) {
    static_assert(std::is_integral_v<T>);
    for (std::size_t i = 0; i < sizeof v; ++i)
      out_.push_back(static_cast<char>(static_cast<std::uint64_t>(v) >> (8 * i)));
  }
  void Text(const std::string& s) {
    Put(static_cast<std::uint32_t>(s.size()));
    out_ += s;
  }
  void PatchU32(std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) out_[at + i] = static_cast<char>(v >> (8 * i));
  }
  std::size_t Size() const { return out_.size(); }
  std::string& Bytes() { return out_; }

 private:
  std::string out_;
};

// Reads the image with every read checked against its end: a read past it
// fails the reader, which then gives only zeros.
class ImageReader {
 public:
  ImageReader(const char* data, std::size_t size, std::size_t at = 0)
      : data_(data), size_(size), at_(at), ok_(at <= size) {}
  template <typename T>
  T Get() {
    static_assert(std::is_integral_v<T>);
    if (!ok_ || size_ - at_ < sizeof(T)) return Bad<T>();
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
      v |= static_cast<std::uint64_t>(static_cast<unsigned char>(data_[at_ + i])) << (8 * i);
    at_ += sizeof(T);
    return static_cast<T>(v);
  }
  std::string Text() { return std::string(TextView()); }
  std::string_view TextView() {
    const auto n = Get<std::uint32_t>();
    if (!ok_ || size_ - at_ < n) return Bad<std::string_view>();
    std::string_view s(data_ + at_, n);
    at_ += n;
    return s;
  }
  bool Ok() const { return ok_; }
  void Fail() { ok_ = false; }

 private:
  template <typename T>
  T Bad() {
    ok_ = false;
    return T{};
  }
  const char* data_;
  std::size_t size_;
  std::size_t at_;
  bool ok_;
};

enum OperandBits : std::uint16_t {
  kFlow = 1 << 0,
  kByLen = 1 << 1,
  kCanBeConstant = 1 << 2,
  kMustBeConstant = 1 << 3,
  kCanBeIndirect = 1 << 4,
  kByBitLen = 1 << 5,
  kDiscreteOnly = 1 << 6,
  kNonDiscreteOnly = 1 << 7,
  kVirtual = 1 << 8,
  kRequired = 1 << 9,
  kVarInOut = 1 << 10,
  kCanBeFlow = 1 << 11,
  kLengthSeven = 1 << 12,
};

void PutOperand(ImageWriter& w, const HOperandDetails& d) {
  w.Put(static_cast<std::int32_t>(d.GetDataType()));
  std::uint16_t bits = 0;
  const std::pair<bool, OperandBits> flags[] = {
      {d.RequiresFlow(), kFlow},
      {d.ArrayLengthCheckBasedOnLen(), kByLen},
      {d.CanBeConstant(), kCanBeConstant},
      {d.MustBeConstant(), kMustBeConstant},
      {d.CanBeIndirect(), kCanBeIndirect},
      {d.ArrayLengthCheckBasedOnBitLen(), kByBitLen},
      {d.IsDiscreteOnly(), kDiscreteOnly},
      {d.IsNonDiscreteOnly(), kNonDiscreteOnly},
      {d.IsVirtual(), kVirtual},
      {d.IsRequired() != 0, kRequired},
      {d.IsVarInOut(), kVarInOut},
      {d.CanBeFlow(), kCanBeFlow},
      {d.ArrayLengthSevenCheck(), kLengthSeven},
  };
  for (const auto& [on, bit] : flags)
    if (on) bits |= bit;
  w.Put(bits);
  w.Text(d.GetIdentifier());
  w.Put(static_cast<std::int32_t>(d.GetConstantCheck()));
  w.Text(d.GetEnumSubType());
  w.Put(d.GetInvalidRegion());
  w.Put(static_cast<std::int32_t>(d.IsLengthMultiplerRequired()));
  w.Put(static_cast<std::int32_t>(d.ArrayLengthCheckBasedOnParam()));
  w.Put(d.GetLength());
  w.Text(d.m_structureTypeName);
  w.Put(static_cast<std::int32_t>(d.m_sizeReference));
  w.Put(d.m_parameterLength);
  w.Text(d.m_typeGUID);
  w.Put(d.m_passingMode);
}

HOperandDetails GetOperand(ImageReader& r) {
  HOperandDetails d;
  d.SetDataType(static_cast<EDataType>(r.Get<std::int32_t>()));
  const auto bits = r.Get<std::uint16_t>();
  d.SetRequiresFlow(bits & kFlow);
  d.SetArrayLengthCheckBasedOnLen(bits & kByLen);
  d.SetConstantRules(bits & kCanBeConstant, bits & kMustBeConstant);
  d.SetCanBeIndirect(bits & kCanBeIndirect);
  d.SetArrayLengthCheckBasedOnBitLen(bits & kByBitLen);
  d.SetMemoryKind(bits & kDiscreteOnly, bits & kNonDiscreteOnly);
  d.SetBoxRules(bits & kVirtual, bits & kRequired, bits & kVarInOut, bits & kCanBeFlow);
  d.SetArrayLengthSevenCheck(bits & kLengthSeven);
  d.SetIdentifier(r.Text());
  d.SetConstantCheck(r.Get<std::int32_t>());
  d.SetEnumSubType(r.Text());
  d.SetInvalidRegion(r.Get<std::uint32_t>());
  d.SetLengthMultiplier(r.Get<std::int32_t>());
  d.SetArrayLengthCheckBasedOnParam(r.Get<std::int32_t>());
  d.SetLength(r.Get<std::int16_t>());
  d.m_structureTypeName = r.Text();
  d.m_sizeReference = r.Get<std::int32_t>();
  d.m_parameterLength = r.Get<std::int16_t>();
  d.m_typeGUID = r.Text();
  d.m_passingMode = r.Get<std::uint8_t>();
  return d;
}

}  // namespace

// Writes and reads the image; a friend of the database classes.
class SornDatabaseImage {
 public:
  static std::string Make(const Database& db, const std::string& text) {
    ImageWriter w;
    w.Put(static_cast<std::uint32_t>(db.cpus.size()));
    for (const auto& c : db.cpus) {
      w.Text(c->name_.str());
      w.Put(static_cast<std::uint32_t>(c->plcType_));
      w.Put(static_cast<std::uint32_t>(c->rackCode_));
      w.Put(static_cast<std::uint32_t>(c->maxPdtFileSize_));
      w.Put(static_cast<std::uint8_t>(c->forTests_ ? 1 : 0));
      w.Text(c->dbName_.str());
    }
    w.Put(static_cast<std::uint32_t>(db.errors.size()));
    for (const auto& [code, message] : db.errors) {
      w.Put(static_cast<std::uint32_t>(code));
      w.Text(message);
    }
    w.Put(static_cast<std::uint32_t>(db.sets.size()));
    std::vector<std::size_t> listAt;
    for (const auto& s : db.sets) {
      w.Text(s->name_.str());
      w.Put(static_cast<std::uint32_t>(s->generation_));
      w.Put(static_cast<std::uint32_t>(s->rows_.size()));
      listAt.push_back(w.Size());
      w.Put(std::uint32_t{0});
    }
    // The lists, with room for the records' offsets; a record shared by
    // several sets (through base=) is written once.
    std::vector<std::vector<std::size_t>> slots(db.sets.size());
    for (std::size_t i = 0; i < db.sets.size(); ++i) {
      w.PatchU32(listAt[i], static_cast<std::uint32_t>(w.Size()));
      for (std::size_t k = 0; k < db.sets[i]->rows_.size(); ++k) {
        slots[i].push_back(w.Size());
        w.Put(std::uint32_t{0});
      }
    }
    std::map<const HInstructionDefinition*, std::uint32_t> written;
    for (std::size_t i = 0; i < db.sets.size(); ++i) {
      std::size_t k = 0;
      for (const auto& [id, row] : db.sets[i]->rows_) {
        auto [at, added] = written.try_emplace(row.get(), static_cast<std::uint32_t>(w.Size()));
        if (added) PutRecord(w, *row);
        w.PatchU32(slots[i][k++], at->second);
      }
    }
    std::string body = std::move(w.Bytes());
    ImageWriter head;
    for (char c : kImageMagic) head.Put(c);
    head.Put(kImageVersion);
    head.Put(static_cast<std::uint32_t>(body.size()));
    head.Put(static_cast<std::uint64_t>(text.size()));
    head.Put(ImageHash(text.data(), text.size()));
    head.Put(ImageHash(body.data(), body.size()));
    return head.Bytes() + body;
  }

  // Reads the CPUs, the error texts and the sets' heads into db; the sets
  // make their definitions when first asked (Definition). The image must
  // have been made from text; without the text (null), from a text of
  // textSize bytes.
  static bool Read(const std::shared_ptr<const SornImageBytes>& image, const std::string* text,
                   std::uint64_t textSize, Database& db, std::string* why) {
    const SornImageBytes& img = *image;
    auto fail = [why](const char* what) {
      *why = what;
      return false;
    };
    if (img.size() < kImageHeader || std::memcmp(img.data(), kImageMagic, 8) != 0)
      return fail("not a database image");
    ImageReader head(img.data(), kImageHeader, 8);
    if (head.Get<std::uint32_t>() != kImageVersion) return fail("another version of the image");
    const auto bodySize = head.Get<std::uint32_t>();
    if (bodySize != img.size() - kImageHeader) return fail("the image is cut or too long");
    if (text) textSize = text->size();
    const auto madeFromSize = head.Get<std::uint64_t>();
    const auto madeFromHash = head.Get<std::uint64_t>();
    if (madeFromSize != textSize || (text && madeFromHash != ImageHash(text->data(), text->size())))
      return fail("the image was made from another text");
    if (head.Get<std::uint64_t>() != ImageHash(img.data() + kImageHeader, bodySize))
      return fail("the image is damaged");
    const char* body = img.data() + kImageHeader;
    ImageReader r(body, bodySize);
    for (auto n = r.Get<std::uint32_t>(); r.Ok() && n > 0; --n) {
      auto cpu = std::make_unique<HCpuDefinition>();
      cpu->name_ = r.Text().c_str();
      cpu->plcType_ = static_cast<int>(r.Get<std::uint32_t>());
      cpu->rackCode_ = static_cast<int>(r.Get<std::uint32_t>());
      cpu->maxPdtFileSize_ = r.Get<std::uint32_t>();
      cpu->forTests_ = r.Get<std::uint8_t>() != 0;
      cpu->dbName_ = r.Text().c_str();
      db.cpus.push_back(std::move(cpu));
    }
    // The error texts stay in the image (ascending codes, as it is
    // written); read into a table only when made otherwise by hand.
    db.image = image;
    if (const auto n = r.Get<std::uint32_t>(); r.Ok() && n <= bodySize / 8) {
      db.errorsInImage.reserve(n);
      for (std::uint32_t k = 0; r.Ok() && k < n; ++k) {
        const auto code = r.Get<std::uint32_t>();
        const std::string_view message = r.TextView();
        if (!db.errorsInImage.empty() && db.errorsInImage.back().first >= code) db.image.reset();
        db.errorsInImage.emplace_back(code, message);
      }
    } else {
      r.Fail();
    }
    if (!db.image) {
      for (const auto& [code, message] : db.errorsInImage) db.errors[code] = std::string(message);
      db.errorsInImage.clear();
    }
    for (auto n = r.Get<std::uint32_t>(); r.Ok() && n > 0; --n) {
      auto set = std::make_unique<HInstructionSet>();
      set->name_ = r.Text().c_str();
      set->generation_ = static_cast<int>(r.Get<std::uint32_t>());
      set->imageCount_ = r.Get<std::uint32_t>();
      set->imageList_ = r.Get<std::uint32_t>();
      if (set->imageList_ > bodySize || (bodySize - set->imageList_) / 4 < set->imageCount_)
        return fail("the image is damaged");
      set->image_ = image;
      db.sets.push_back(std::move(set));
    }
    if (!r.Ok()) return fail("the image is damaged");
    db.loaded = true;
    return true;
  }

  // The ids of a set read from the image, with their records' offsets, in
  // the order of its list. False when the list does not read.
  static bool Sources(const HInstructionSet& set, std::vector<HInstructionSet::Source>& out) {
    const char* body = set.image_->data() + kImageHeader;
    const std::size_t size = set.image_->size() - kImageHeader;
    ImageReader list(body, size, set.imageList_);
    out.reserve(set.imageCount_);
    for (std::uint32_t k = 0; k < set.imageCount_; ++k) {
      const auto at = list.Get<std::uint32_t>();
      ImageReader r(body, size, at);
      const auto id = r.Get<std::int32_t>();
      if (!list.Ok() || !r.Ok()) return false;
      out.push_back({id, at, nullptr});
    }
    return true;
  }

  // The mnemonic of the record at offset at, a view into the image (empty
  // when it does not read).
  static std::string_view Mnemonic(const HInstructionSet& set, std::uint32_t at) {
    ImageReader r(set.image_->data() + kImageHeader, set.image_->size() - kImageHeader, at);
    r.Get<std::int32_t>();
    return r.TextView();
  }

  // The definition of the record at offset at; null when it does not read.
  static std::unique_ptr<HInstructionDefinition> Definition(const HInstructionSet& set,
                                                            std::uint32_t at) {
    ImageReader r(set.image_->data() + kImageHeader, set.image_->size() - kImageHeader, at);
    auto def = GetRecord(r);
    return r.Ok() ? std::move(def) : nullptr;
  }

 private:
  static void PutRecord(ImageWriter& w, const HInstructionDefinition& d) {
    w.Put(static_cast<std::int32_t>(d.id_));
    w.Text(d.mnemonic_);
    w.Put(static_cast<std::uint32_t>(d.code_));
    for (std::int32_t v : {d.group_, static_cast<std::int32_t>(d.rule_),
                           static_cast<std::int32_t>(d.complex_), d.ilId_, d.ilDirect_, d.ilAccum_,
                           d.ilNested_, d.ld2il_, d.stackEffect_, d.accumEffect_, d.class_,
                           static_cast<std::int32_t>(d.dataType_), d.isFunction_,
                           d.isFunctionBlock_, d.hasEno_, d.hasNonEnoFlow_})
      w.Put(v);
    w.Put(static_cast<std::uint16_t>(d.timerType_));
    w.Put(static_cast<std::uint16_t>(d.instanceSize_));
    w.Put(static_cast<std::uint8_t>(d.inputs_.size()));
    for (const auto& o : d.inputs_) PutOperand(w, o);
    w.Put(static_cast<std::uint8_t>(d.outputs_.size()));
    for (const auto& o : d.outputs_) PutOperand(w, o);
    w.Put(static_cast<std::uint32_t>(d.attributes_.size()));
    for (const auto& [column, value] : d.attributes_) {
      w.Text(column);
      w.Text(value);
    }
  }

  static std::unique_ptr<HInstructionDefinition> GetRecord(ImageReader& r) {
    auto d = std::make_unique<HInstructionDefinition>();
    d->id_ = r.Get<std::int32_t>();
    d->mnemonic_ = r.Text();
    d->code_ = r.Get<std::uint32_t>();
    d->group_ = r.Get<std::int32_t>();
    d->rule_ = static_cast<EProxyRules>(r.Get<std::int32_t>());
    d->complex_ = static_cast<EComplexTypes>(r.Get<std::int32_t>());
    d->ilId_ = r.Get<std::int32_t>();
    d->ilDirect_ = r.Get<std::int32_t>();
    d->ilAccum_ = r.Get<std::int32_t>();
    d->ilNested_ = r.Get<std::int32_t>();
    d->ld2il_ = r.Get<std::int32_t>();
    d->stackEffect_ = r.Get<std::int32_t>();
    d->accumEffect_ = r.Get<std::int32_t>();
    d->class_ = r.Get<std::int32_t>();
    d->dataType_ = static_cast<EDataType>(r.Get<std::int32_t>());
    d->isFunction_ = r.Get<std::int32_t>();
    d->isFunctionBlock_ = r.Get<std::int32_t>();
    d->hasEno_ = r.Get<std::int32_t>();
    d->hasNonEnoFlow_ = r.Get<std::int32_t>();
    d->timerType_ = r.Get<std::uint16_t>();
    d->instanceSize_ = r.Get<std::uint16_t>();
    for (auto* ops : {&d->inputs_, &d->outputs_}) {
      const auto n = r.Get<std::uint8_t>();
      if (n > kMaxOperands) r.Fail();
      for (std::uint8_t i = 0; r.Ok() && i < n; ++i) ops->push_back(GetOperand(r));
    }
    for (auto n = r.Get<std::uint32_t>(); r.Ok() && n > 0; --n) {
      std::string column = r.Text();
      d->attributes_.emplace(std::move(column), r.Text());
    }
    d->ReadIntColumns();
    return d;
  }
};

// ---------------------------------------------------------------------------

int HInstructionDefinition::GetInputOperandDataType(int index, EDataType& type) const {
  if (index < 0 || index >= GetInputOperandCount()) return 0;
  type = inputs_[static_cast<std::size_t>(index)].GetDataType();
  return 1;
}

int HInstructionDefinition::GetOutputOperandDataType(int index, EDataType& type) const {
  if (index < 0 || index >= GetOutputOperandCount()) return 0;
  type = outputs_[static_cast<std::size_t>(index)].GetDataType();
  return 1;
}

const HOperandDetails* HInstructionDefinition::GetInputOperandDetails(int index) const {
  if (index < 0 || index >= GetInputOperandCount()) return nullptr;
  return &inputs_[static_cast<std::size_t>(index)];
}

const HOperandDetails* HInstructionDefinition::GetOutputOperandDetails(int index) const {
  if (index < 0 || index >= GetOutputOperandCount()) return nullptr;
  return &outputs_[static_cast<std::size_t>(index)];
}

HOperandDetails* HInstructionDefinition::GetInputOperandDetails(int index) {
  return const_cast<HOperandDetails*>(std::as_const(*this).GetInputOperandDetails(index));
}

HOperandDetails* HInstructionDefinition::GetOutputOperandDetails(int index) {
  return const_cast<HOperandDetails*>(std::as_const(*this).GetOutputOperandDetails(index));
}

int HInstructionDefinition::DoesThisInputOperandRequireFlow(int index) const {
  const HOperandDetails* d = GetInputOperandDetails(index);
  return d && d->RequiresFlow() ? 1 : 0;
}

int HInstructionDefinition::DoesThisOutputOperandRequireFlow(int index) const {
  const HOperandDetails* d = GetOutputOperandDetails(index);
  return d && d->RequiresFlow() ? 1 : 0;
}

const char* HInstructionDefinition::GetAttribute(const char* column) const {
  if (!column) return nullptr;
  auto it = attributes_.find(column);
  return it == attributes_.end() ? nullptr : it->second.c_str();
}

namespace {

// An attribute's text read as an integer (decimal or 0x hex), whole.
bool AttributeInt(const char* s, long long& value) {
  if (!s || !*s) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(s, &end, 0);
  if (errno != 0 || !end || *end != '\0') return false;
  value = v;
  return true;
}

}  // namespace

long long HInstructionDefinition::GetAttributeInt(const char* column, long long fallback) const {
  long long v = 0;
  return AttributeInt(GetAttribute(column), v) ? v : fallback;
}

void HInstructionDefinition::ReadIntColumns() {
  // ORDER: as IntColumn.
  static constexpr const char* kNames[kIntColumns] = {
      "ilcall", "ld", "lenidx", "buffer", "downone", "pcall", "enflow", "enkeep", "needsinst"};
  intPresent_ = 0;
  for (unsigned c = 0; c < kIntColumns; ++c) {
    intValues_[c] = 0;
    if (AttributeInt(GetAttribute(kNames[c]), intValues_[c])) intPresent_ |= 1u << c;
  }
  const char* block = GetAttribute("block");
  blockColumn_ = !block                          ? BlockColumn::kEither
                 : std::strcmp(block, "ld") == 0 ? BlockColumn::kLd
                 : std::strcmp(block, "il") == 0 ? BlockColumn::kIl
                                                 : BlockColumn::kEither;
}

void HInstructionSet::Put(MoxInstrId id, std::unique_ptr<HInstructionDefinition> def) {
  rows_[id] = std::move(def);
}

namespace {

// Marks an id of a set whose definition is not made yet.
HInstructionDefinition& NotMade() {
  static HInstructionDefinition& marker = *new HInstructionDefinition;
  return marker;
}

}  // namespace

void HInstructionSet::IndexNow() const {
  std::lock_guard<std::mutex> lock(making_);
  if (indexed_.load(std::memory_order_relaxed)) return;
  if (image_) {
    if (!SornDatabaseImage::Sources(*this, sources_)) {
      // Only an image made by hand with a matching hash gets here.
      ReportDatabaseFailure("Instruction database image damaged: set " + name_.str());
      damageReported_ = true;
    }
    // Ascending ids, the first record of an id kept (as the image is
    // written: a list made by hand may say otherwise).
    std::stable_sort(sources_.begin(), sources_.end(),
                     [](const Source& a, const Source& b) { return a.id < b.id; });
    sources_.erase(std::unique(sources_.begin(), sources_.end(),
                               [](const Source& a, const Source& b) { return a.id == b.id; }),
                   sources_.end());
  }
  for (const auto& [id, row] : rows_) {
    const Source source{id, 0, row.get()};
    const auto at = std::lower_bound(sources_.begin(), sources_.end(), id,
                                     [](const Source& s, MoxInstrId i) { return s.id < i; });
    if (at != sources_.end() && at->id == id) *at = source;
    else sources_.insert(at, source);
  }
  for (const Source& s : sources_)
    if (s.id >= 0 && s.id < kDirectIds) directCount_ = static_cast<std::size_t>(s.id) + 1;
  direct_ = std::make_unique<std::atomic<HInstructionDefinition*>[]>(directCount_);
  for (std::size_t i = 0; i < directCount_; ++i) direct_[i].store(nullptr, std::memory_order_relaxed);
  for (const Source& s : sources_)
    if (s.id >= 0 && s.id < kDirectIds)
      direct_[static_cast<std::size_t>(s.id)].store(&NotMade(), std::memory_order_relaxed);
  indexed_.store(true, std::memory_order_release);
}

HInstructionDefinition* HInstructionSet::MakeLocked(MoxInstrId id) const {
  if (auto it = byId_.find(id); it != byId_.end()) return it->second.get();
  const auto at = std::lower_bound(sources_.begin(), sources_.end(), id,
                                   [](const Source& s, MoxInstrId i) { return s.id < i; });
  if (at == sources_.end() || at->id != id) return nullptr;
  std::unique_ptr<HInstructionDefinition> def =
      at->row ? std::make_unique<HInstructionDefinition>(*at->row)
              : SornDatabaseImage::Definition(*this, at->record);
  if (!def && !damageReported_) {
    // Only an image made by hand with a matching hash gets here.
    ReportDatabaseFailure("Instruction database image damaged: set " + name_.str());
    damageReported_ = true;
  }
  HInstructionDefinition* raw = def.get();
  if (def) byId_.emplace(id, std::move(def));
  if (id >= 0 && static_cast<std::size_t>(id) < directCount_)
    direct_[static_cast<std::size_t>(id)].store(raw, std::memory_order_release);
  return raw;
}

HInstructionDefinition* HInstructionSet::Definition(MoxInstrId id) const {
  Index();
  if (id >= 0 && static_cast<std::size_t>(id) < directCount_) {
    HInstructionDefinition* def = direct_[static_cast<std::size_t>(id)].load(std::memory_order_acquire);
    if (def != &NotMade()) return def;
  } else if (id >= 0 && id < kDirectIds) {
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(making_);
  return MakeLocked(id);
}

void HInstructionSet::MakeAll() const {
  Index();
  if (allMade_.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(making_);
  for (const Source& s : sources_) MakeLocked(s.id);
  byCode_.clear();
  byCode_.reserve(byId_.size());
  for (const auto& [id, def] : byId_) byCode_.emplace_back(def->GetBinaryCode(), def.get());
  // Ascending ids kept within a code: the lowest id of a code comes first.
  std::stable_sort(byCode_.begin(), byCode_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  allMade_.store(true, std::memory_order_release);
}

int HInstructionSet::QueryByID(MoxInstrId id, HInstructionDefinition*& definition) const {
  definition = Definition(id);
  return definition ? 1 : 0;
}

MoxInstrId HInstructionSet::IdOfMnemonic(std::string_view upper) const {
  Index();
  for (const Source& s : sources_) {  // ascending ids: the lowest id of a mnemonic wins
    const std::string_view m =
        s.row ? std::string_view(s.row->Mnemonic()) : SornDatabaseImage::Mnemonic(*this, s.record);
    if (m.size() == upper.size() &&
        std::equal(m.begin(), m.end(), upper.begin(), [](char a, char b) {
          return std::toupper(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
        }))
      return s.id;
  }
  return -1;
}

HInstructionDefinition* HInstructionSet::LastOfMnemonic(std::string_view upper) const {
  Index();
  for (auto s = sources_.rbegin(); s != sources_.rend(); ++s) {
    const std::string_view m =
        s->row ? std::string_view(s->row->Mnemonic()) : SornDatabaseImage::Mnemonic(*this, s->record);
    if (m.size() == upper.size() &&
        std::equal(m.begin(), m.end(), upper.begin(), [](char a, char b) {
          return std::toupper(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
        }))
      if (HInstructionDefinition* def = Definition(s->id)) return def;
  }
  return nullptr;
}

int HInstructionSet::QueryByBinCode(DWORD code, HInstructionDefinition*& definition) const {
  MakeAll();
  definition = nullptr;
  DWORD functionBit = generation_ == 2 ? 0x00800000u : 0x80000000u;
  if (!(code & functionBit)) return 0;
  const auto at = std::lower_bound(
      byCode_.begin(), byCode_.end(), code,
      [](const std::pair<DWORD, HInstructionDefinition*>& e, DWORD c) { return e.first < c; });
  if (at == byCode_.end() || at->first != code) return 0;
  definition = at->second;  // the lowest id of the code
  return 1;
}

std::vector<const HInstructionDefinition*> HInstructionSet::All() const {
  MakeAll();
  std::vector<const HInstructionDefinition*> out;
  out.reserve(byId_.size());
  for (const auto& [id, def] : byId_) out.push_back(def.get());
  return out;
}

HInstructionSet* HCpuDefinition::GetInstructionSet() const {
  return SornGetInstructionSetByName(dbName_);
}

HInstructionSet* SornGetInstructionSetByName(const char* name) {
  sorn::DatabaseReady();
  if (!name) return nullptr;
  for (const auto& s : Db().sets)
    if (s->GetName() == name) return s.get();
  return nullptr;
}

HCpuDefinition* SornGetCpuDefinition(const char* name) {
  sorn::DatabaseReady();
  if (!name) return nullptr;
  for (const auto& c : Db().cpus)
    if (c->GetName() == name) return c.get();
  return nullptr;
}

std::vector<HCpuDefinition*> SornAllCpuDefinitions() {
  sorn::DatabaseReady();
  std::vector<HCpuDefinition*> all;
  for (const auto& c : Db().cpus) all.push_back(c.get());
  return all;
}

HCpuDefinition* SornGetCpuDefinitionForPlcType(int plcType) {
  sorn::DatabaseReady();
  for (const auto& c : Db().cpus)
    if (c->GetPlcType() == plcType) return c.get();
  return nullptr;
}

HInstructionSet* SornGetInstructionSet() {
  if (!g_currentSetChosen) {
    g_currentSetChosen = true;
    g_currentSet = SornGetInstructionSetByName("veskinstr");
  }
  return g_currentSet;
}

void SornSetInstructionSet(HInstructionSet* set) {
  g_currentSetChosen = true;
  g_currentSet = set;
}

HInstructionDefinition* SornGetInstructionDef(MoxInstrId id) {
  HInstructionSet* set = SornGetInstructionSet();
  HInstructionDefinition* def = nullptr;
  if (set) set->QueryByID(id, def);
  return def;
}

namespace sorn {

std::string ErrorText(unsigned code, bool& found) {
  const Database& db = Db();
  if (!db.errorsInImage.empty()) {
    const auto it = std::lower_bound(
        db.errorsInImage.begin(), db.errorsInImage.end(), code,
        [](const std::pair<unsigned, std::string_view>& e, unsigned c) { return e.first < c; });
    found = it != db.errorsInImage.end() && it->first == code;
    return found ? std::string(it->second) : std::string();
  }
  auto it = db.errors.find(code);
  found = it != db.errors.end();
  return found ? it->second : std::string();
}

platform::DataFileResult LoadDatabaseText(const std::string& text, const std::string& name) {
  Database fresh;
  SornDatabaseLoader loader(name, fresh);
  platform::DataFileResult loaded = loader.Load(text);
  if (!loaded) return loaded;
  Db() = std::move(fresh);
  g_currentSet = nullptr;
  g_currentSetChosen = false;
  return loaded;
}

namespace {

// Room a whole file is read into: Grow(have, size) gives room for size
// bytes that keeps the first have; Keep(have) ends it at have bytes.
struct TextRoom {
  std::string& text;
  char* Grow(std::size_t, std::size_t size) {
    text.resize(size);
    return text.data();
  }
  void Keep(std::size_t have) { text.resize(have); }
};
struct ImageRoom {
  SornImageBytes& image;
  char* Grow(std::size_t have, std::size_t size) {
    if (size > image.room) {
      auto bigger = std::unique_ptr<char[]>(new char[size]);  // not cleared: the read fills it
      if (have) std::memcpy(bigger.get(), image.bytes.get(), have);
      image.bytes = std::move(bigger);
      image.room = size;
    }
    return image.bytes.get();
  }
  void Keep(std::size_t have) { image.length = have; }
};

// Reads the whole file at path (the file what names) into room, at most
// limit bytes; refused with why it cannot.
template <class Room>
platform::DataFileResult ReadWhole(const std::string& path, std::size_t limit, const char* what,
                                   Room room) {
  const auto refused = [&path](std::string why) {
    return platform::DataFileResult::Refused(path, platform::DataFileResult::kNoLine,
                                             std::move(why));
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    return refused("cannot open the " + std::string(what) + " (" + std::strerror(code) + ")");
  }
  // Room taken once for the whole file, read straight into it.
  struct stat st;
  std::size_t step = 4096;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= limit)
    step = static_cast<std::size_t>(st.st_size) + 1;  // one more byte sees the end
  std::size_t have = 0, size = step;
  char* data = room.Grow(0, size);
  // Its pages made in one call before it is read into.
  platform::MakePagesPresent(data, size);
  platform::DataFileResult read = platform::DataFileResult::Read();
  for (;;) {
    if (size == have) data = room.Grow(have, size += step);
    const ssize_t n = ::read(fd, data + have, size - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      read = refused("read error");
      break;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
    if (have > limit) {
      read = refused("file too large (limit is " + std::to_string(limit) + " bytes)");
      break;
    }
  }
  ::close(fd);
  room.Keep(read ? have : 0);
  return read;
}

}  // namespace

platform::DataFileResult LoadDatabaseFile(const std::string& path) {
  std::string text;
  platform::DataFileResult read = ReadWhole(path, kMaxFileBytes, "instruction database", TextRoom{text});
  if (!read) return read;
  return LoadDatabaseText(text, path);
}

platform::DataFileResult MakeDatabaseImage(const std::string& text, const std::string& name,
                                           std::string* image) {
  Database db;
  SornDatabaseLoader loader(name, db);
  platform::DataFileResult loaded = loader.Load(text);
  if (loaded) *image = SornDatabaseImage::Make(db, text);
  return loaded;
}

std::string SealDatabaseImage(std::string image) {
  if (image.size() < kImageHeader) return image;
  const std::size_t body = image.size() - kImageHeader;
  ImageWriter seal;
  seal.Put(static_cast<std::uint32_t>(body));
  image.replace(12, 4, seal.Bytes());
  ImageWriter hash;
  hash.Put(ImageHash(image.data() + kImageHeader, body));
  image.replace(32, 8, hash.Bytes());
  return image;
}

platform::DataFileResult LoadDatabaseImage(const std::string& image, const std::string& text) {
  Database fresh;
  std::string why;
  auto bytes = std::make_shared<SornImageBytes>();
  ImageRoom room{*bytes};
  if (!image.empty()) std::memcpy(room.Grow(0, image.size()), image.data(), image.size());
  room.Keep(image.size());
  if (!SornDatabaseImage::Read(bytes, &text, 0, fresh, &why))
    return platform::DataFileResult::Refused(std::string(), platform::DataFileResult::kNoLine, why);
  Db() = std::move(fresh);
  g_currentSet = nullptr;
  g_currentSetChosen = false;
  return platform::DataFileResult::Read();
}

std::string DataDirectory() {
  // PLC_DATA_DIR, beside the module holding this code, or where an
  // installation puts the data seen from the module's folder.
  std::string folder =
      platform::DataFolder(reinterpret_cast<const void*>(&DataDirectory), "sorn_instructions.txt");
  if (!folder.empty()) return folder;
#ifdef PLC_DATA_DIR_DEFAULT
  return PLC_DATA_DIR_DEFAULT;
#else
  return ".";
#endif
}

std::string DefaultDatabasePath() { return DataDirectory() + "/sorn_instructions.txt"; }

std::string DefaultDatabaseImagePath() { return DataDirectory() + "/sorn_instructions.bin"; }

namespace {

// The size of the file at path and when it last changed; false when it
// cannot be asked.
bool Stat(const std::string& path, std::uint64_t& size, struct timespec& changed) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = static_cast<std::uint64_t>(st.st_size);
  changed = st.st_mtim;
  return true;
}

bool Later(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// The default database as EnsureDatabaseLoaded loads it (its one attempt).
platform::DataFileResult LoadDefaultDatabase() {
  const std::string path = DefaultDatabasePath();
  const std::string imagePath = DefaultDatabaseImagePath();
  // An image written after the text last changed, made from a text of the
  // text's size, is read without reading the text: the image is made from
  // the text when the data files are built (and again wherever the text is
  // changed), so a text edited after its image is always newer than it.
  // Otherwise the image is used only when it was made from this very text
  // (its size and hash), else the text is read. An image that cannot be
  // used is no refusal: the text is the source of truth.
  std::uint64_t textSize = 0, imageSize = 0;
  struct timespec textChanged {}, imageChanged {};
  const bool imageNewer = Stat(path, textSize, textChanged) &&
                          Stat(imagePath, imageSize, imageChanged) &&
                          Later(imageChanged, textChanged);
  auto image = std::make_shared<SornImageBytes>();
  bool imageRead = false;
  if (imageNewer) {
    imageRead = ReadWhole(imagePath, kMaxImageBytes, "database image", ImageRoom{*image}).Ok();
    Database fresh;
    std::string why;
    if (imageRead && SornDatabaseImage::Read(image, nullptr, textSize, fresh, &why)) {
      Db() = std::move(fresh);
      return platform::DataFileResult::Read();
    }
  }
  std::string text;
  platform::DataFileResult read = ReadWhole(path, kMaxFileBytes, "instruction database", TextRoom{text});
  if (!read) return read;
  // The image when it was made from this text, else the text itself.
  if (!imageRead)
    imageRead = ReadWhole(imagePath, kMaxImageBytes, "database image", ImageRoom{*image}).Ok();
  if (imageRead) {
    Database fresh;
    std::string why;
    if (SornDatabaseImage::Read(image, &text, 0, fresh, &why)) {
      Db() = std::move(fresh);
      return platform::DataFileResult::Read();
    }
  }
  return LoadDatabaseText(text, path);
}

}  // namespace

const platform::DataFileResult& EnsureDatabaseLoaded() {
  static const platform::DataFileResult kLoaded = platform::DataFileResult::Read();
  static std::optional<platform::DataFileResult> attempt;
  if (Db().loaded) return kLoaded;
  if (!attempt) attempt = LoadDefaultDatabase();
  return Db().loaded ? kLoaded : *attempt;
}

bool DatabaseReady() {
  static bool reported = false;
  const platform::DataFileResult& loaded = EnsureDatabaseLoaded();
  if (loaded) return true;
  if (!reported) {
    reported = true;
    ReportDatabaseFailure("Instruction database not loaded: " + loaded.Message());
  }
  return false;
}

}  // namespace sorn
