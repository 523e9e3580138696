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
//   [errors]
//
// The first line after a section header names its columns; every further
// line is one row with exactly that many fields.
#include "sorn/instructionset.h"

#include <unistd.h>

#include <algorithm>
#include <utility>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string_view>
#include <unordered_map>

#include "platform/modulepath.h"
#include "sorn/sorn.h"

namespace {

// Limits of the database file, each with its reason.
constexpr std::size_t kMaxFileBytes = 4u << 20;  // the shipped table is a few KiB
constexpr std::size_t kMaxLineBytes = 4096;      // one instruction per line
constexpr std::size_t kMaxColumns = 64;          // named columns of one table
constexpr MoxInstrId kMaxInstrId = 65535;        // ids travel as 16-bit values in block files
constexpr int kMaxOperands = 16;                 // an instruction proxy has sixteen operand slots
constexpr int kMaxGroup = 255;                   // groups above 32 are refused where used, not here

struct Database {
  std::vector<std::unique_ptr<HInstructionSet>> sets;
  std::vector<std::unique_ptr<HCpuDefinition>> cpus;
  std::map<unsigned, std::string> errors;
  bool loaded = false;
};

Database& Db() {
  static Database db;
  return db;
}

HInstructionSet* g_currentSet = nullptr;
bool g_currentSetChosen = false;

}  // namespace

// Builds a Database from text; a friend of the database classes.
class SornDatabaseLoader {
 public:
  SornDatabaseLoader(const std::string& name, Database& out) : name_(name), db_(out) {}

  bool Load(const std::string& text, std::string* error);

 private:
  enum class Section { None, Cpus, Set, Errors };

  bool Fail(const std::string& what) {
    err_ = name_ + (line_ > 0 ? ":" + std::to_string(line_) : std::string()) + ": " + what;
    return false;
  }
  bool Tokenize(const std::string& line, std::vector<std::string>& out);
  bool StartSection(const std::string& raw);
  bool Row(const std::vector<std::string>& fields);
  bool CpuRow(const std::vector<std::string>& fields);
  bool SetRow(const std::vector<std::string>& fields);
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
  std::string err_;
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
  if (words[0] == "add" && words.size() == 2) {
    // More rows for a set defined above, under a column header of their own.
    for (const auto& s : db_.sets) {
      if (s->name_ != words[1].c_str()) continue;
      set_ = s.get();
      section_ = Section::Set;
      return true;
    }
    return Fail("set '" + words[1] + "' to add to is not defined above");
  }
  if (words[0] != "set")
    return Fail("unknown section '" + words[0] + "' (expected cpus, set, add or errors)");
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

bool SornDatabaseLoader::SetRow(const std::vector<std::string>& f) {
  static const std::set<std::string> known = {
      "id",        "mnemonic", "code",      "group", "timer",   "rule",    "complex", "il",
      "il_direct", "il_accum", "il_nested", "ld2il", "stack",   "accum",   "class",   "dtype",
      "instance",  "flags",    "in",        "out",   "flow_in", "flow_out",
      "in_ids",    "out_ids",  "in_bylen",  "out_bylen", "in_virtual", "in_const", "inout", "in_check"};
  const std::string* idText = Field(f, "id");
  if (!idText) return Fail("an instruction needs an id");
  long long v = 0;
  if (!Int("id", *idText, 0, kMaxInstrId, v)) return false;
  auto id = static_cast<MoxInstrId>(v);
  if (!seenInSection_.insert(id).second)
    return Fail("id " + *idText + " is defined twice in this set");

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
  auto inOut = [](HOperandDetails& d) { d.SetVarInOut(true); };
  if (const std::string* s = Field(f, "inout"); s && !IndexList("inout", *s, def->inputs_, inOut))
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

bool SornDatabaseLoader::Load(const std::string& text, std::string* error) {
  if (text.size() > kMaxFileBytes) {
    err_ = name_ + ": file too large (limit is " + std::to_string(kMaxFileBytes) + " bytes)";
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
      return true;
    }
  }
  if (error) *error = err_;
  return false;
}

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

long long HInstructionDefinition::GetAttributeInt(const char* column, long long fallback) const {
  const char* s = GetAttribute(column);
  if (!s || !*s) return fallback;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(s, &end, 0);
  return (errno != 0 || !end || *end != '\0') ? fallback : v;
}

void HInstructionSet::Put(MoxInstrId id, std::unique_ptr<HInstructionDefinition> def) {
  rows_[id] = std::move(def);
}

void HInstructionSet::MakeNow() const {
  std::lock_guard<std::mutex> lock(making_);
  if (made_.load(std::memory_order_relaxed)) return;
  for (const auto& [id, row] : rows_) {
    auto def = std::make_unique<HInstructionDefinition>(*row);
    HInstructionDefinition* raw = def.get();
    byId_.emplace_hint(byId_.end(), id, std::move(def));
    if (id < 0 || id >= kDirectIds) continue;
    if (direct_.size() <= static_cast<std::size_t>(id))
      direct_.resize(static_cast<std::size_t>(id) + 1);
    direct_[static_cast<std::size_t>(id)] = raw;
  }
  made_.store(true, std::memory_order_release);
}

int HInstructionSet::QueryByID(MoxInstrId id, HInstructionDefinition*& definition) const {
  Make();
  if (id >= 0 && id < kDirectIds) {
    const auto at = static_cast<std::size_t>(id);
    definition = at < direct_.size() ? direct_[at] : nullptr;
  } else {
    auto it = byId_.find(id);
    definition = it == byId_.end() ? nullptr : it->second.get();
  }
  return definition ? 1 : 0;
}

int HInstructionSet::QueryByBinCode(DWORD code, HInstructionDefinition*& definition) const {
  Make();
  definition = nullptr;
  DWORD functionBit = generation_ == 2 ? 0x00800000u : 0x80000000u;
  if (!(code & functionBit)) return 0;
  for (const auto& [id, def] : byId_) {  // ascending ids: the lowest id wins
    if (def->GetBinaryCode() == code) {
      definition = def.get();
      return 1;
    }
  }
  return 0;
}

std::vector<const HInstructionDefinition*> HInstructionSet::All() const {
  Make();
  std::vector<const HInstructionDefinition*> out;
  for (const auto& [id, def] : byId_) out.push_back(def.get());
  return out;
}

HInstructionSet* HCpuDefinition::GetInstructionSet() const {
  return SornGetInstructionSetByName(dbName_);
}

HInstructionSet* SornGetInstructionSetByName(const char* name) {
  sorn::EnsureDatabaseLoaded();
  if (!name) return nullptr;
  for (const auto& s : Db().sets)
    if (s->GetName() == name) return s.get();
  return nullptr;
}

HCpuDefinition* SornGetCpuDefinition(const char* name) {
  sorn::EnsureDatabaseLoaded();
  if (!name) return nullptr;
  for (const auto& c : Db().cpus)
    if (c->GetName() == name) return c.get();
  return nullptr;
}

std::vector<HCpuDefinition*> SornAllCpuDefinitions() {
  sorn::EnsureDatabaseLoaded();
  std::vector<HCpuDefinition*> all;
  for (const auto& c : Db().cpus) all.push_back(c.get());
  return all;
}

HCpuDefinition* SornGetCpuDefinitionForPlcType(int plcType) {
  sorn::EnsureDatabaseLoaded();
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
  auto it = Db().errors.find(code);
  found = it != Db().errors.end();
  return found ? it->second : std::string();
}

bool LoadDatabaseText(const std::string& text, const std::string& name, std::string* error) {
  Database fresh;
  SornDatabaseLoader loader(name, fresh);
  if (!loader.Load(text, error)) return false;
  Db() = std::move(fresh);
  g_currentSet = nullptr;
  g_currentSetChosen = false;
  return true;
}

bool LoadDatabaseFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error)
      *error = path + ": cannot open the instruction database (" + std::strerror(errno) + ")";
    return false;
  }
  // Read in small steps into room taken once for the whole file: a large
  // buffer on the stack would stay in every run's memory.
  std::string text;
  std::error_code sizeError;
  const auto size = std::filesystem::file_size(path, sizeError);
  if (!sizeError && size <= kMaxFileBytes) text.reserve(static_cast<std::size_t>(size));
  char buf[4096];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes) {
      if (error)
        *error = path + ": file too large (limit is " + std::to_string(kMaxFileBytes) + " bytes)";
      return false;
    }
  }
  if (in.bad()) {
    if (error) *error = path + ": read error";
    return false;
  }
  return LoadDatabaseText(text, path, error);
}

// The data folder of an installation seen from the folder of the hosts.
#ifdef PLC_DATA_FROM_BIN
constexpr const char* kDataFromModule = PLC_DATA_FROM_BIN;
#else
constexpr const char* kDataFromModule = "../lib";
#endif

std::string DataDirectory() {
  if (const char* env = std::getenv("PLC_DATA_DIR"); env && *env) return env;
  // Beside the module holding this code (a library, or a host that carries
  // the code), else where an installation puts the data seen from the
  // module's folder (bin/ -> the library folder).
  const std::string p = platform::ModulePath(reinterpret_cast<const void*>(&DataDirectory));
  if (const std::size_t slash = p.rfind('/'); slash != std::string::npos) {
    const std::string dir = p.substr(0, slash);
    for (const std::string& candidate : {dir, dir + "/" + kDataFromModule}) {
      std::ifstream probe(candidate + "/sorn_instructions.txt");
      if (probe) return candidate;
    }
  }
#ifdef PLC_DATA_DIR_DEFAULT
  return PLC_DATA_DIR_DEFAULT;
#else
  return ".";
#endif
}

std::string DefaultDatabasePath() { return DataDirectory() + "/sorn_instructions.txt"; }

bool EnsureDatabaseLoaded() {
  static bool attempted = false;
  if (Db().loaded) return true;
  if (attempted) return false;
  attempted = true;
  std::string error;
  if (LoadDatabaseFile(DefaultDatabasePath(), &error)) return true;
  std::string message = "Instruction database not loaded: " + error;
  std::fprintf(stderr, "%s\n", message.c_str());
  SornConsoleOutput(message.c_str(), 1, -1);
  return false;
}

}  // namespace sorn
