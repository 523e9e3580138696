// Sorn instruction-set library (platform stand-in): the IL compiler rules
// and their table reader.
//
// Table format: '#' starts a comment; fields are separated by blanks; the
// first line names the columns (op type feature pre operand simple general
// extended post); every further line is one rule.
#include "sorn/sorn_il.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "sorn/instructionset.h"
#include "sorn/sorn.h"

namespace {

// Limits of the rule table, each with its reason.
constexpr std::size_t kMaxTableBytes = 1u << 20;  // the shipped table is a few hundred bytes
constexpr std::size_t kMaxLineBytes = 1024;       // one rule per line
constexpr std::size_t kMaxOpCodes = 16;           // pre or post codes of one operator
constexpr long long kMaxOperatorId = 1023;        // IL operator ids are small signed numbers
constexpr unsigned long kAnyType = 0xFFFFFFFFul;  // the key of a "*" row

using RuleKey = std::pair<int, unsigned long>;

struct RuleTable {
  std::map<RuleKey, HILCompilerRule> rules;
  bool loaded = false;
  // The rules of each operator id from firstOperator on, with their type
  // keys: a compile asks for one every operator it writes.
  int firstOperator = 0;
  std::vector<std::vector<std::pair<unsigned long, const HILCompilerRule*>>> byOperator;

  void Index() {
    byOperator.clear();
    if (rules.empty()) return;
    firstOperator = rules.begin()->first.first;  // the map is ordered by id first
    byOperator.resize(static_cast<std::size_t>(rules.rbegin()->first.first - firstOperator) + 1);
    for (const auto& [key, rule] : rules)
      byOperator[static_cast<std::size_t>(key.first - firstOperator)].emplace_back(key.second, &rule);
  }
  // The rule of the operator for the type, else its rule for any type.
  const HILCompilerRule* Find(int operatorId, unsigned long operandType) const {
    const long long at = static_cast<long long>(operatorId) - firstOperator;
    if (at < 0 || at >= static_cast<long long>(byOperator.size())) return nullptr;
    const HILCompilerRule* any = nullptr;
    for (const auto& [type, rule] : byOperator[static_cast<std::size_t>(at)]) {
      if (type == operandType) return rule;
      if (type == kAnyType) any = rule;
    }
    return any;
  }
};

RuleTable& Table() {
  static RuleTable table;
  return table;
}

bool Number(const std::string& text, long long lo, long long hi, long long& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 0);
  if (errno != 0 || !end || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

// The lookup's load of the default table, once; a lookup cannot say why it
// finds nothing, so a refusal is written to the console.
void EnsureLoaded() {
  static bool attempted = false;
  if (Table().loaded || attempted) return;
  attempted = true;
  const platform::DataFileResult loaded = sorn::LoadILRulesFile(sorn::DefaultILRulesPath());
  if (!loaded) {
    const std::string message = "IL rule table not loaded: " + loaded.Message();
    SornConsoleOutput(message.c_str(), 1, -1);
  }
}

}  // namespace

// Reads one rule table; a friend of HILCompilerRule.
class SornILRuleLoader {
 public:
  explicit SornILRuleLoader(const std::string& name) : name_(name) {}
  platform::DataFileResult Load(const std::string& text, RuleTable& out);

 private:
  // Every refusal names a line (0 for the whole table).
  bool Fail(const std::string& what) {
    err_ = platform::DataFileResult::Refused(name_, line_, what);
    return false;
  }
  bool Codes(const std::string& column, const std::string& text, std::vector<BlockOpCode>& out);
  bool Row(const std::vector<std::string>& fields, RuleTable& out);
  const std::string* Field(const std::vector<std::string>& fields, const char* column) const {
    for (std::size_t i = 0; i < columns_.size(); ++i)
      if (columns_[i] == column) return fields[i] == "-" ? nullptr : &fields[i];
    return nullptr;
  }

  std::string name_;
  platform::DataFileResult err_;
  int line_ = 0;
  std::vector<std::string> columns_;
};

bool SornILRuleLoader::Codes(const std::string& column, const std::string& text,
                             std::vector<BlockOpCode>& out) {
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) {
    BlockOpCode code;
    if (!item.empty() && item[0] == 'x') {
      code.extended = true;
      item.erase(0, 1);
    }
    long long v = 0;
    if (!Number(item, 0, code.extended ? 0xFFFF : 0xFF, v))
      return Fail("column '" + column + "': '" + item + "' is not an op-code");
    code.code = static_cast<std::uint16_t>(v);
    out.push_back(code);
    if (out.size() > kMaxOpCodes)
      return Fail("column '" + column + "': too many op-codes (limit is " +
                  std::to_string(kMaxOpCodes) + ")");
  }
  return true;
}

bool SornILRuleLoader::Row(const std::vector<std::string>& f, RuleTable& out) {
  const std::string* op = Field(f, "op");
  const std::string* type = Field(f, "type");
  if (!op || !type) return Fail("a rule needs op and type");
  long long id = 0, v = 0;
  if (!Number(*op, -kMaxOperatorId - 1, kMaxOperatorId, id))
    return Fail("column 'op': '" + *op + "' is not an operator id");
  unsigned long key = kAnyType;
  if (*type != "*") {
    if (!Number(*type, 0, 0xFFFFFFFEll, v))
      return Fail("column 'type': '" + *type + "' is not a type code");
    key = static_cast<unsigned long>(v);
  }
  HILCompilerRule rule;
  if (const std::string* s = Field(f, "feature")) {
    if (!Number(*s, 0, 0x7FFFFFFF, v)) return Fail("column 'feature': '" + *s + "'");
    rule.feature_ = static_cast<int>(v);
  }
  if (const std::string* s = Field(f, "operand")) {
    if (!Number(*s, 0, 1, v)) return Fail("column 'operand': '" + *s + "' is not 0 or 1");
    rule.usesOperand_ = v != 0;
  }
  if (const std::string* s = Field(f, "extended")) {
    if (!Number(*s, 0, 1, v)) return Fail("column 'extended': '" + *s + "' is not 0 or 1");
    rule.extended_ = v != 0;
  }
  const long long codeLimit = rule.extended_ ? 0xFFFF : 0xFF;
  if (const std::string* s = Field(f, "simple")) {
    if (!Number(*s, 0, codeLimit, v))
      return Fail("column 'simple': '" + *s + "' is not an op-code");
    rule.simple_ = static_cast<std::uint16_t>(v);
  }
  if (const std::string* s = Field(f, "general")) {
    if (!Number(*s, 0, codeLimit, v))
      return Fail("column 'general': '" + *s + "' is not an op-code");
    rule.general_ = static_cast<std::uint16_t>(v);
  }
  if (const std::string* s = Field(f, "pre"); s && !Codes("pre", *s, rule.pre_)) return false;
  if (const std::string* s = Field(f, "post"); s && !Codes("post", *s, rule.post_)) return false;
  if (!out.rules.emplace(RuleKey(static_cast<int>(id), key), std::move(rule)).second)
    return Fail("the rule of operator " + *op + " for type " + *type + " is given twice");
  return true;
}

platform::DataFileResult SornILRuleLoader::Load(const std::string& text, RuleTable& out) {
  bool ok = true;
  if (text.size() > kMaxTableBytes) {
    ok = Fail("table too large (limit is " + std::to_string(kMaxTableBytes) + " bytes)");
  } else {
    // Lines end at '\n' (a last line without one counts); words are parted
    // by the blanks of the C locale.
    const auto blank = [](char c) {
      return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    for (std::size_t next = 0; ok && next < text.size();) {
      std::size_t stop = text.find('\n', next);
      if (stop == std::string::npos) stop = text.size();
      std::string_view raw(text.data() + next, stop - next);
      next = stop + 1;
      ++line_;
      if (raw.size() > kMaxLineBytes) {
        ok = Fail("line too long (limit is " + std::to_string(kMaxLineBytes) + " bytes)");
        break;
      }
      if (auto hash = raw.find('#'); hash != std::string_view::npos) raw = raw.substr(0, hash);
      std::vector<std::string> fields;
      for (std::size_t i = 0; i < raw.size();) {
        while (i < raw.size() && blank(raw[i])) ++i;
        std::size_t end = i;
        while (end < raw.size() && !blank(raw[end])) ++end;
        if (end > i) fields.emplace_back(raw.substr(i, end - i));
        i = end;
      }
      if (fields.empty()) continue;
      if (columns_.empty()) {
        columns_ = fields;
        continue;
      }
      if (fields.size() != columns_.size())
        ok = Fail("row has " + std::to_string(fields.size()) + " fields, the header names " +
                  std::to_string(columns_.size()));
      else
        ok = Row(fields, out);
    }
  }
  out.loaded = ok;
  return ok ? platform::DataFileResult::Read() : err_;
}

const HILCompilerRule* SornGetILCompilerRule(int operatorId, unsigned long operandType) {
  EnsureLoaded();
  return Table().Find(operatorId, operandType);
}

unsigned long SornGetNumberBytesForILOperand(unsigned long operandType) {
  switch (operandType) {
    case 4:
    case 16:
    case 32:
    case 0x20000:
      return 2;
    case 8:
    case 64:
    case 128:
      return 4;
    case 256:
      return 8;
    default:
      return 1;
  }
}

namespace sorn {

platform::DataFileResult LoadILRulesText(const std::string& text, const std::string& name) {
  RuleTable fresh;
  SornILRuleLoader loader(name);
  platform::DataFileResult loaded = loader.Load(text, fresh);
  if (!loaded) return loaded;
  fresh.Index();  // the map's nodes, and so the index's rules, move with it
  Table() = std::move(fresh);
  return loaded;
}

platform::DataFileResult LoadILRulesFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  if (in) {
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
      text.append(buffer, static_cast<std::size_t>(in.gcount()));
      if (text.size() > kMaxTableBytes) break;
    }
  }
  if (!in.eof())
    return platform::DataFileResult::Refused(path, platform::DataFileResult::kNoLine, "cannot read");
  return LoadILRulesText(text, path);
}

std::string DefaultILRulesPath() { return DataDirectory() + "/sorn_ilrules.txt"; }

}  // namespace sorn
