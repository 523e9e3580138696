// logic_compiler (library): the plain text form of the IL of a
// structured-text block, for the logicc host: reads it into the block's
// instruction list and label array (the form the host's ST compiler hands
// over).
//
// One item per line; '#' starts a comment; numbers are decimal or 0x hex,
// optionally negative. Labels are named; a name's index in the block's
// label array is the order of its first mention.
//   NAME:                        places label NAME
//   op ID TYPE [OPERAND]         IL operator ID with operand type code TYPE
//       OPERAND: const VALUE SIZE | var N | temp N | label NAME
//   jump ID NAME                 control operator ID (52..56) to label NAME
//   return                       control operator 63
//   alloc N TYPE, release N TYPE temporary N of type code TYPE
//   case TYPE DEFAULT [LOW[..HIGH]:NAME ...]
//                                CASE (operator 64) on a selector of type
//                                code TYPE; DEFAULT is a label name
//   call ID                      an IL function or block call of id ID
#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/blockdoc.h"
#include "data/ilitems.h"
#include "vesk/evesk_compiler.h"

namespace {

// Limits of the text form, each with its reason.
constexpr std::size_t kMaxTextBytes = 1u << 20;  // the IL of one block is a few pages
constexpr std::size_t kMaxLineBytes = 4096;      // one item per line
constexpr int kMaxItems = 100000;                // far above the block file's 128 KiB of code
constexpr int kMaxLabels = 65536;                // label numbers of the block format are 16-bit
constexpr std::size_t kMaxLabelName = 255;       // a label name fits one length byte
constexpr int kMaxOperatorId = 1023;             // IL operator ids are small signed numbers

bool Number(const std::string& word, long long low, long long high, long long& out) {
  if (word.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(word.c_str(), &end, 0);
  if (errno || !end || *end || v < low || v > high) return false;
  out = v;
  return true;
}

class ILTextReader {
 public:
  ILTextReader(const std::string& path, EBlockDoc* block, std::string& err)
      : path_(path), block_(block), il_(block->ListContent()->GetDataList()), err_(err) {}
  bool Read(const std::string& text);

 private:
  bool Fail(const std::string& what) {
    err_ += path_ + ":" + std::to_string(line_) + ": " + what + "\n";
    return false;
  }
  // The index of a label name, declared on first mention; -1 after a
  // reported failure.
  int Label(const std::string& name);
  bool Item(const std::vector<std::string>& w);
  bool Operand(const std::vector<std::string>& w, std::size_t at, ELogic*& operand);
  bool Condition(const std::string& word, EILConditionList& list);

  std::string path_;
  EBlockDoc* block_;
  data::ILListBuilder il_;
  std::string& err_;
  int line_ = 0;
  int items_ = 0;
  std::map<std::string, int> labels_;
};

int ILTextReader::Label(const std::string& name) {
  if (name.empty() || name.size() > kMaxLabelName)
    return Fail("a label name has 1 to " + std::to_string(kMaxLabelName) + " characters"), -1;
  auto it = labels_.find(name);
  if (it != labels_.end()) return it->second;
  if (static_cast<int>(labels_.size()) >= kMaxLabels)
    return Fail("too many labels (limit is " + std::to_string(kMaxLabels) + ")"), -1;
  const int index = block_->ControlText()->GetLabels()->Add(CString(name.c_str()));
  labels_[name] = index;
  return index;
}

bool ILTextReader::Operand(const std::vector<std::string>& w, std::size_t at, ELogic*& operand) {
  operand = nullptr;
  if (at == w.size()) return true;
  const std::string& kind = w[at];
  const std::size_t args = w.size() - at - 1;
  long long a = 0, b = 0;
  if (kind == "const" && args == 2 && Number(w[at + 1], INT64_MIN, INT64_MAX, a) &&
      Number(w[at + 2], 1, 8, b)) {
    operand = data::ILConstant(a, static_cast<int>(b));
    return true;
  }
  if ((kind == "var" || kind == "temp") && args == 1 && Number(w[at + 1], 0, 0xFFFFFF, a)) {
    operand = kind == "var" ? data::ILVariable(static_cast<int>(a), 0)
                            : data::ILTemp(static_cast<int>(a), 0);
    return true;
  }
  if (kind == "label" && args == 1) {
    const int label = Label(w[at + 1]);
    if (label < 0) return false;
    operand = data::ILLabelRef(label);
    return true;
  }
  return Fail("expected an operand: const VALUE SIZE, var N, temp N or label NAME");
}

bool ILTextReader::Condition(const std::string& word, EILConditionList& list) {
  const std::size_t colon = word.rfind(':');
  if (colon == std::string::npos) return Fail("expected LOW[..HIGH]:LABEL, not '" + word + "'");
  const std::string values = word.substr(0, colon);
  const std::size_t dots = values.find("..");
  long long low = 0, high = 0;
  const bool ok = dots == std::string::npos
                      ? Number(values, INT64_MIN, INT64_MAX, low) && (high = low, true)
                      : Number(values.substr(0, dots), INT64_MIN, INT64_MAX, low) &&
                            Number(values.substr(dots + 2), INT64_MIN, INT64_MAX, high);
  if (!ok) return Fail("bad CASE values '" + values + "'");
  const int label = Label(word.substr(colon + 1));
  if (label < 0) return false;
  list.AddCondition(low, high, label);
  return true;
}

bool ILTextReader::Item(const std::vector<std::string>& w) {
  if (++items_ > kMaxItems)
    return Fail("too many items (limit is " + std::to_string(kMaxItems) + ")");
  const std::string& key = w[0];
  long long id = 0, type = 0, n = 0;
  if (w.size() == 1 && key.size() > 1 && key.back() == ':') {
    const int label = Label(key.substr(0, key.size() - 1));
    if (label < 0) return false;
    il_.Label(label);
    return true;
  }
  if (key == "op") {
    if (w.size() < 3 || !Number(w[1], -kMaxOperatorId - 1, kMaxOperatorId, id) ||
        !Number(w[2], 0, 0xFFFFFFFFll, type))
      return Fail("expected: op ID TYPE [OPERAND]");
    ELogic* operand = nullptr;
    if (!Operand(w, 3, operand)) return false;
    if (auto* variable = dynamic_cast<EILOperand*>(operand)) {
      // Variables and temporaries take the operator's type code.
      auto* typed = new EILOperand(variable->GetVarIndex(), static_cast<unsigned long>(type));
      typed->SetTemporaryMemory(variable->IsTemporaryMemory());
      typed->SetSourcePosition(line_);
      std::string text = w[3];
      for (std::size_t i = 4; i < w.size(); ++i) text += " " + w[i];
      typed->SetText(text.c_str());
      delete operand;
      operand = typed;
    }
    il_.Op(static_cast<int>(id), static_cast<unsigned long>(type), operand);
    return true;
  }
  if (key == "jump") {
    if (w.size() != 3 || !Number(w[1], -kMaxOperatorId - 1, kMaxOperatorId, id))
      return Fail("expected: jump ID LABEL");
    const int label = Label(w[2]);
    if (label < 0) return false;
    il_.Jump(static_cast<int>(id), label);
    return true;
  }
  if (key == "return" && w.size() == 1) {
    il_.Op(IL_OP_RETURN, 0);
    return true;
  }
  if (key == "alloc" || key == "release") {
    if (w.size() != 3 || !Number(w[1], 0, 0xFFFFFF, n) || !Number(w[2], 0, 0xFFFFFFFFll, type))
      return Fail("expected: " + key + " N TYPE");
    if (key == "alloc")
      il_.Allocate(static_cast<int>(n), static_cast<unsigned long>(type));
    else
      il_.Release(static_cast<int>(n), static_cast<unsigned long>(type));
    return true;
  }
  if (key == "case") {
    if (w.size() < 3 || !Number(w[1], 0, 0xFFFFFFFFll, type))
      return Fail("expected: case TYPE DEFAULT [LOW[..HIGH]:LABEL ...]");
    const int fallback = Label(w[2]);
    if (fallback < 0) return false;
    auto* list = new EILConditionList(fallback);
    il_.Case(static_cast<unsigned long>(type), list);  // the list owns it from here
    for (std::size_t i = 3; i < w.size(); ++i)
      if (!Condition(w[i], *list)) return false;
    return true;
  }
  if (key == "call") {
    if (w.size() != 2 || !Number(w[1], 0, 65535, id)) return Fail("expected: call ID");
    block_->ListContent()->GetDataList()->AddItem(new EInstruction(static_cast<MoxInstrId>(id)));
    return true;
  }
  return Fail("unknown item '" + key + "'");
}

bool ILTextReader::Read(const std::string& text) {
  if (text.size() > kMaxTextBytes)
    return Fail("too large (limit is " + std::to_string(kMaxTextBytes) + " bytes)");
  std::istringstream lines(text);
  std::string raw;
  while (std::getline(lines, raw)) {
    ++line_;
    if (raw.size() > kMaxLineBytes)
      return Fail("line too long (limit is " + std::to_string(kMaxLineBytes) + ")");
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (!w.empty() && !Item(w)) return false;
  }
  return true;
}

}  // namespace

bool EVesk_Compiler::ReadILListText(const std::string& text, const std::string& path,
                                    EBlockDoc* block, std::string& err) {
  if (!block) return false;
  ILTextReader reader(path, block, err);
  return reader.Read(text);
}
