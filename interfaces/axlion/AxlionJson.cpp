// Drive-object library, JSON files: platform stand-in (layer: platform
// stand-in).
#include "axlion/AxlionJson.h"

#include <charconv>
#include <cstdint>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

namespace axlion::json {
namespace {

using Json = nlohmann::json;

// A refusal: the field path and what is wrong with it.
struct Refused {
  std::string field;
  std::string problem;
};

std::string Join(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + "." + key;
}

const Json& Member(const Json& object, const std::string& path, const std::string& key) {
  if (!object.is_object()) throw Refused{path.empty() ? "(document)" : path, "expected an object"};
  auto it = object.find(key);
  if (it == object.end()) throw Refused{Join(path, key), "missing"};
  return *it;
}

// The value as an integer from minimum to maximum, refused naming `field`.
int64_t CheckedInteger(const Json& v, const std::string& field, int64_t minimum, int64_t maximum) {
  const auto refused = [&] {
    return Refused{field, "expected an integer from " + std::to_string(minimum) + " to " +
                              std::to_string(maximum)};
  };
  if (!v.is_number_integer()) throw refused();
  if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(maximum)) throw refused();
  const int64_t n = v.get<int64_t>();
  if (n < minimum || n > maximum) throw refused();
  return n;
}

int64_t Integer(const Json& object, const std::string& path, const std::string& key,
                int64_t minimum, int64_t maximum) {
  return CheckedInteger(Member(object, path, key), Join(path, key), minimum, maximum);
}

template <class T>
T IntegerOf(const Json& object, const std::string& path, const std::string& key) {
  return static_cast<T>(Integer(object, path, key, std::numeric_limits<T>::min(),
                                std::numeric_limits<T>::max()));
}

std::string Text(const Json& object, const std::string& path, const std::string& key) {
  const Json& v = Member(object, path, key);
  if (!v.is_string()) throw Refused{Join(path, key), "expected a string"};
  return v.get<std::string>();
}

const Json& Array(const Json& object, const std::string& path, const std::string& key) {
  const Json& v = Member(object, path, key);
  if (!v.is_array()) throw Refused{Join(path, key), "expected an array"};
  return v;
}

std::string Index(const std::string& path, std::size_t i) {
  return path + "[" + std::to_string(i) + "]";
}

Json Parse(std::string_view text) {
  struct TooDeep {};
  try {
    return Json::parse(text, [](int depth, Json::parse_event_t, Json&) {
      if (depth > kMaxDepth) throw TooDeep{};
      return true;
    });
  } catch (const TooDeep&) {
    throw Refused{"(document)", "nested deeper than " + std::to_string(kMaxDepth) + " levels"};
  } catch (const Json::exception& e) {
    throw Refused{"(document)", std::string("not valid JSON: ") + e.what()};
  }
}

CValueLimits Limits(const Json& root, const std::string& key) {
  const Json& object = Member(root, "", key);
  CValueLimits l;
  l.Minimum = IntegerOf<int64_t>(object, key, "Minimum");
  l.Maximum = IntegerOf<int64_t>(object, key, "Maximum");
  l.Decimals = IntegerOf<uint8_t>(object, key, "Decimals");
  return l;
}


// One value of a statement or drive statement and its Valid flag, in
// property order: the file's keys are the property names.
template <class T>
struct Field {
  std::string_view name, validName;
  int64_t minimum, maximum;
  int64_t (*get)(const T&);
  void (*set)(T&, int64_t);
  bool T::*valid;
};

template <class T, auto Member, auto Valid>
constexpr Field<T> MakeField(std::string_view name, std::string_view validName) {
  using V = std::remove_cvref_t<decltype(std::declval<T&>().*Member)>;
  return {name,
          validName,
          std::numeric_limits<V>::min(),
          std::numeric_limits<V>::max(),
          [](const T& o) -> int64_t { return o.*Member; },
          [](T& o, int64_t v) { o.*Member = static_cast<V>(v); },
          Valid};
}

using S = CControlStatement;
// ORDER STATEMENT FIELDS: the properties of CControlStatement.
constexpr Field<S> kStatementFields[] = {
    MakeField<S, &S::Number, &S::NumberValid>("Number", "NumberValid"),
    MakeField<S, &S::StepOver, &S::StepOverValid>("StepOver", "StepOverValid"),
    MakeField<S, &S::DwellTime, &S::DwellTimeValid>("DwellTime", "DwellTimeValid"),
    MakeField<S, &S::PathSpeed, &S::PathSpeedValid>("PathSpeed", "PathSpeedValid"),
    MakeField<S, &S::M1, &S::M1Valid>("M1", "M1Valid"),
    MakeField<S, &S::M2, &S::M2Valid>("M2", "M2Valid"),
    MakeField<S, &S::M3, &S::M3Valid>("M3", "M3Valid"),
    MakeField<S, &S::D, &S::DValid>("D", "DValid"),
    MakeField<S, &S::SubProg, &S::SubProgValid>("SubProg", "SubProgValid"),
    MakeField<S, &S::LoopCount, &S::LoopCountValid>("LoopCount", "LoopCountValid"),
};
static_assert(std::size(kStatementFields) == 10);

using D = CDriveStatement;
// ORDER DRIVE FIELDS: the properties of CDriveStatement.
constexpr Field<D> kDriveFields[] = {
    MakeField<D, &D::Axis, &D::AxisValid>("Axis", "AxisValid"),
    MakeField<D, &D::Position, &D::PositionValid>("Position", "PositionValid"),
    MakeField<D, &D::Speed, &D::SpeedValid>("Speed", "SpeedValid"),
    MakeField<D, &D::G1, &D::G1Valid>("G1", "G1Valid"),
    MakeField<D, &D::G2, &D::G2Valid>("G2", "G2Valid"),
    MakeField<D, &D::G3, &D::G3Valid>("G3", "G3Valid"),
    MakeField<D, &D::G4, &D::G4Valid>("G4", "G4Valid"),
    MakeField<D, &D::NextStm, &D::NextStmValid>("NextStm", "NextStmValid"),
};
static_assert(std::size(kDriveFields) == 8);

// Reads the members of one object into `o`. A value left out is 0; a flag
// left out is true when its value is given and false when not, so that
// both the full form (every value and flag) and the compact one read. The
// "DriveStms" member goes to `driveStms` (null for a drive statement, which
// has none); any other key is refused.
template <class T, std::size_t N, class F>
void ReadFields(const Json& object, const std::string& path, const Field<T> (&fields)[N], T& o,
                const F& driveStms) {
  bool given[N] = {};
  signed char flag[N];
  for (auto& f : flag) f = -1;
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::string& key = it.key();
    const Json& v = it.value();
    if constexpr (!std::is_same_v<F, std::nullptr_t>) {
      if (key == "DriveStms") {
        driveStms(v);
        continue;
      }
    }
    std::size_t k = 0;
    while (k < N && key != fields[k].name && key != fields[k].validName) ++k;
    if (k == N) throw Refused{Join(path, key), "unknown field"};
    if (key == fields[k].name) {
      fields[k].set(o, CheckedInteger(v, Join(path, key), fields[k].minimum, fields[k].maximum));
      given[k] = true;
    } else {
      if (!v.is_boolean()) throw Refused{Join(path, key), "expected true or false"};
      flag[k] = v.get<bool>() ? 1 : 0;
    }
  }
  for (std::size_t k = 0; k < N; ++k) o.*fields[k].valid = flag[k] >= 0 ? flag[k] == 1 : given[k];
}

// The JSON text of a program file: compact (no blank outside strings) or
// indented by two blanks per level; a final line feed either way.
class Writer {
 public:
  explicit Writer(bool pretty) : pretty_(pretty) { out_.reserve(64 * 1024); }

  void Open(char bracket) {
    Item();
    out_ += bracket;
    ++depth_;
    first_ = true;
  }
  void Close(char bracket) {
    --depth_;
    if (!first_) Break();
    out_ += bracket;
    first_ = false;
  }
  void Key(std::string_view key) {
    Item();
    out_ += '"';
    out_ += key;
    out_ += pretty_ ? "\": " : "\":";
    keyed_ = true;
  }
  void Number(int64_t n) {
    Item();
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    out_.append(digits, r.ptr);
    first_ = false;
  }
  void Flag(bool b) {
    Item();
    out_ += b ? "true" : "false";
    first_ = false;
  }
  std::string Finish() {
    out_ += '\n';
    return std::move(out_);
  }

 private:
  // Before an item: the comma after the one before, the line break.
  void Item() {
    if (keyed_) {
      keyed_ = false;
      return;
    }
    if (!first_) out_ += ',';
    if (depth_ > 0) Break();
  }
  void Break() {
    if (!pretty_) return;
    out_ += '\n';
    out_.append(2 * static_cast<std::size_t>(depth_), ' ');
  }

  std::string out_;
  bool pretty_;
  int depth_ = 0;
  bool first_ = true;
  bool keyed_ = false;
};

// Writes the fields of `o` that do not hold their defaults: a value when it
// is not 0 or its flag is set, the flag only when it is not what its value's
// presence implies (set beside a value, clear without one).
template <class T, std::size_t N>
void WriteFields(Writer& w, const Field<T> (&fields)[N], const T& o) {
  for (const auto& f : fields) {
    const int64_t v = f.get(o);
    const bool valid = o.*f.valid;
    if (v == 0 && !valid) continue;
    w.Key(f.name);
    w.Number(v);
    if (!valid) {
      w.Key(f.validName);
      w.Flag(false);
    }
  }
}

}  // namespace

std::shared_ptr<CControlDefaults> ParseDefaults(std::string_view text, const std::string& fileName,
                                                std::string& error) {
  try {
    const Json root = Parse(text);
    if (!root.is_object()) throw Refused{"(document)", "expected an object"};
    auto d = std::make_shared<CControlDefaults>();
    d->NumberLimits = Limits(root, "NumberLimits");
    d->PositionLimits = Limits(root, "PositionLimits");
    d->SpeedLimits = Limits(root, "SpeedLimits");
    d->DwellLimits = Limits(root, "DwellLimits");
    d->MLimits = Limits(root, "MLimits");
    d->DLimits = Limits(root, "DLimits");
    d->LoopCountLimits = Limits(root, "LoopCountLimits");
    d->SubProgLimits = Limits(root, "SubProgLimits");

    const Json& axes = Member(root, "", "AxisNames");
    d->AxisNames.LowerBound = IntegerOf<int32_t>(axes, "AxisNames", "LowerBound");
    const Json& names = Array(axes, "AxisNames", "Names");
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (!names[i].is_string()) throw Refused{Index("AxisNames.Names", i), "expected a string"};
      d->AxisNames.Names.push_back(names[i].get<std::string>());
    }

    const Json& functions = Array(root, "", "GFunctions");
    for (std::size_t i = 0; i < functions.size(); ++i) {
      const std::string path = Index("GFunctions", i);
      const Json& f = functions[i];
      auto g = std::make_shared<CGFunction>();
      g->FuncName = Text(f, path, "FuncName");
      g->GeGroup = IntegerOf<int32_t>(f, path, "GeGroup");
      g->FuncNo = IntegerOf<int32_t>(f, path, "FuncNo");
      g->DinGroup = IntegerOf<int32_t>(f, path, "DinGroup");
      d->GFunctions->Add(g);
    }
    return d;
  } catch (const Refused& r) {
    error = fileName + ": " + r.field + ": " + r.problem;
  } catch (const std::exception& e) {
    error = fileName + ": " + e.what();
  }
  return nullptr;
}

std::shared_ptr<CControlProgram> ParseProgram(std::string_view text, const std::string& fileName,
                                              std::string& error) {
  try {
    const Json root = Parse(text);
    if (!root.is_array()) throw Refused{"(document)", "expected an array of statements"};
    auto program = std::make_shared<CControlProgram>();
    for (std::size_t i = 0; i < root.size(); ++i) {
      const std::string p = Index("", i);
      const Json& s = root[i];
      if (!s.is_object()) throw Refused{p, "expected an object"};
      std::shared_ptr<CControlDriveStms> drives;
      auto stm = std::make_shared<CControlStatement>();
      ReadFields(s, p, kStatementFields, *stm, [&](const Json& ds) {
        if (ds.is_null()) return;
        if (!ds.is_array()) throw Refused{p + ".DriveStms", "expected an array or null"};
        drives = std::make_shared<CControlDriveStms>();
        for (std::size_t k = 0; k < ds.size(); ++k) {
          const std::string q = Index(p + ".DriveStms", k);
          if (!ds[k].is_object()) throw Refused{q, "expected an object"};
          auto d = drives->Add(0, 0, 0, 0, 0, 0, 0, 0);
          ReadFields(ds[k], q, kDriveFields, *d, nullptr);
        }
      });
      // Appended through Add, as the drive-object library takes statements.
      auto added = program->Add(stm->Number, stm->StepOver, stm->DwellTime, drives,
                                stm->PathSpeed, stm->M1, stm->M2, stm->M3, stm->D, stm->SubProg,
                                stm->LoopCount);
      for (const auto& f : kStatementFields) (*added).*f.valid = (*stm).*f.valid;
    }
    return program;
  } catch (const Refused& r) {
    error = fileName + ": " + r.field + ": " + r.problem;
  } catch (const std::exception& e) {
    error = fileName + ": " + e.what();
  }
  return nullptr;
}

std::string WriteProgram(const CControlProgram& program, bool pretty) {
  Writer w(pretty);
  w.Open('[');
  for (const auto& ps : program) {
    const CControlStatement& s = *ps;
    w.Open('{');
    WriteFields(w, kStatementFields, s);
    if (s.DriveStms) {
      w.Key("DriveStms");
      w.Open('[');
      for (const auto& pd : *s.DriveStms) {
        w.Open('{');
        WriteFields(w, kDriveFields, *pd);
        w.Close('}');
      }
      w.Close(']');
    }
    w.Close('}');
  }
  w.Close(']');
  return w.Finish();
}

}  // namespace axlion::json
