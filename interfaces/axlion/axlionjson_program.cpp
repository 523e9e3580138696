// Drive-object library, JSON files: the program file (layer: platform
// stand-in). Reads and writes a control program object with the library's
// property names as keys, compact or indented.
#include <charconv>
#include <cstring>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "axlion/axlionjson.h"
#include "axlion/axlionjsonrefused.h"
#include "axlion/jsoncursor.h"

namespace axlion::json {
namespace {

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

// The values a field takes: its type's range, or a narrower one.
template <class T, auto Member, auto Valid>
constexpr Field<T> MakeField(
    std::string_view name, std::string_view validName,
    int64_t minimum = std::numeric_limits<std::remove_cvref_t<decltype(std::declval<T&>().*Member)>>::min(),
    int64_t maximum = std::numeric_limits<std::remove_cvref_t<decltype(std::declval<T&>().*Member)>>::max()) {
  using V = std::remove_cvref_t<decltype(std::declval<T&>().*Member)>;
  return {name,
          validName,
          minimum,
          maximum,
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
    // An axis is one of the controller's six: 1 (X) to 6.
    MakeField<D, &D::Axis, &D::AxisValid>("Axis", "AxisValid", 1, 6),
    MakeField<D, &D::Position, &D::PositionValid>("Position", "PositionValid"),
    MakeField<D, &D::Speed, &D::SpeedValid>("Speed", "SpeedValid"),
    MakeField<D, &D::G1, &D::G1Valid>("G1", "G1Valid"),
    MakeField<D, &D::G2, &D::G2Valid>("G2", "G2Valid"),
    MakeField<D, &D::G3, &D::G3Valid>("G3", "G3Valid"),
    MakeField<D, &D::G4, &D::G4Valid>("G4", "G4Valid"),
    MakeField<D, &D::NextStm, &D::NextStmValid>("NextStm", "NextStmValid"),
};
static_assert(std::size(kDriveFields) == 8);

// Reads the members of one object at the cursor into `o`. A value left out
// is 0; a flag left out is set when its value is given and clear when not,
// so that both the full form (every value and flag) and the compact one
// read. The "DriveStms" member goes to `driveStms` (null for a drive
// statement, which has none); any other key is refused. `path` gives the
// object's field path for a refusal.
template <class T, std::size_t N, class P, class F>
void ReadFields(JsonCursor& cursor, const P& path, const Field<T> (&fields)[N], T& o,
                const F& driveStms) {
  if (cursor.Peek() != JsonCursor::Kind::kObject) throw Refused(Problem::kExpectedObject, path());
  bool given[N] = {};
  signed char flag[N];
  for (auto& f : flag) f = -1;
  std::string key;
  cursor.BeginObject();
  while (cursor.NextMember(key)) {
    if constexpr (!std::is_same_v<F, std::nullptr_t>) {
      if (key == "DriveStms") {
        driveStms();
        continue;
      }
    }
    // The field whose value or flag the key names; lengths first.
    const auto is = [&key](std::string_view name) {
      return key.size() == name.size() && key.compare(0, std::string::npos, name) == 0;
    };
    std::size_t k = 0;
    while (k < N && !is(fields[k].name) && !is(fields[k].validName)) ++k;
    if (k == N) throw Refused(Problem::kUnknownField, Join(path(), key));
    if (key.size() == fields[k].name.size()) {
      int64_t n = 0;
      if (cursor.Peek() != JsonCursor::Kind::kNumber || !cursor.Integer(n) ||
          n < fields[k].minimum || n > fields[k].maximum)
        throw NotAnInteger(Join(path(), key), fields[k].minimum, fields[k].maximum);
      fields[k].set(o, n);
      given[k] = true;
    } else {
      const JsonCursor::Kind kind = cursor.Peek();
      if (kind != JsonCursor::Kind::kTrue && kind != JsonCursor::Kind::kFalse)
        throw Refused(Problem::kExpectedFlag, Join(path(), key));
      flag[k] = cursor.Boolean() ? 1 : 0;
    }
  }
  for (std::size_t k = 0; k < N; ++k) o.*fields[k].valid = flag[k] >= 0 ? flag[k] == 1 : given[k];
}

// Room a program file may need at most: an object's brackets, breaks and
// comma; a member's key, value, comma and break (indented four levels at
// most), for a value and its flag; a statement's "DriveStms" member.
constexpr std::size_t kObjectRoom = 32;
constexpr std::size_t kFieldRoom = 96;
constexpr std::size_t kDriveStmsRoom = 48;

// The JSON text of a program file: compact (no blank outside strings) or
// indented by two blanks per level; a final line feed either way. Written
// into a buffer of the room the program may need at most (measured before
// by the caller), so that no write checks for room.
class Writer {
 public:
  Writer(bool pretty, std::size_t room)
      : buffer_(std::make_unique_for_overwrite<char[]>(room + 1)),
        p_(buffer_.get()),
        pretty_(pretty) {}

  void Open(char bracket) {
    Item();
    *p_++ = bracket;
    ++depth_;
    first_ = true;
  }
  void Close(char bracket) {
    --depth_;
    if (!first_) Break();
    *p_++ = bracket;
    first_ = false;
  }
  void Key(std::string_view key) {
    Item();
    *p_++ = '"';
    Put(key);
    *p_++ = '"';
    *p_++ = ':';
    if (pretty_) *p_++ = ' ';
    keyed_ = true;
  }
  void Number(int64_t n) {
    Item();
    p_ = std::to_chars(p_, p_ + 24, n).ptr;
    first_ = false;
  }
  void Flag(bool b) {
    Item();
    Put(b ? std::string_view("true") : std::string_view("false"));
    first_ = false;
  }
  std::string Finish() {
    *p_++ = '\n';
    return std::string(buffer_.get(), p_);
  }

 private:
  void Put(std::string_view text) {
    std::memcpy(p_, text.data(), text.size());
    p_ += text.size();
  }
  // Before an item: the comma after the one before, the line break.
  void Item() {
    if (keyed_) {
      keyed_ = false;
      return;
    }
    if (!first_) *p_++ = ',';
    if (depth_ > 0) Break();
  }
  void Break() {
    if (!pretty_) return;
    *p_++ = '\n';
    for (int k = 0; k < depth_; ++k) {
      *p_++ = ' ';
      *p_++ = ' ';
    }
  }

  std::unique_ptr<char[]> buffer_;
  char* p_;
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

ReadResult<CControlProgram> ParseProgram(std::string_view text) {
  try {
    JsonCursor cursor(text, kMaxDepth);
    try {
      if (cursor.Peek() != JsonCursor::Kind::kArray)
        throw Refused(Problem::kExpectedStatements, "");
      auto program = std::make_shared<CControlProgram>();
      std::vector<CDriveStatement> read;  // the drive statements of a statement
      cursor.BeginArray();
      for (std::size_t i = 0; cursor.NextItem(); ++i) {
        const auto path = [i] { return Index("", i); };
        std::shared_ptr<CControlDriveStms> drives;
        CControlStatement stm;
        ReadFields(cursor, path, kStatementFields, stm, [&] {
          if (cursor.Peek() == JsonCursor::Kind::kNull) {
            cursor.Null();
            drives.reset();
            return;
          }
          if (cursor.Peek() != JsonCursor::Kind::kArray)
            throw Refused(Problem::kExpectedArrayOrNull, path() + ".DriveStms");
          // Read into a buffer first, so that the statement's drive
          // statements are made together.
          read.clear();
          cursor.BeginArray();
          for (std::size_t k = 0; cursor.NextItem(); ++k) {
            read.emplace_back();
            ReadFields(cursor, [&] { return Index(path() + ".DriveStms", k); }, kDriveFields,
                       read.back(), nullptr);
          }
          drives = std::make_shared<CControlDriveStms>();
          CDriveStatement* d = drives->AddDefaults(static_cast<long>(read.size()));
          for (const auto& r : read) *d++ = r;
        });
        // Appended through Add, as the drive-object library takes statements.
        auto added = program->Add(stm.Number, stm.StepOver, stm.DwellTime, drives, stm.PathSpeed,
                                  stm.M1, stm.M2, stm.M3, stm.D, stm.SubProg, stm.LoopCount);
        for (const auto& f : kStatementFields) (*added).*f.valid = stm.*f.valid;
      }
      cursor.Finish();
      return program;
    } catch (const JsonCursor::SyntaxError& e) {
      return NotJson(e);
    } catch (const JsonCursor::TooDeep&) {
      return TooDeep();
    }
  } catch (const Refusal& r) {
    return r;
  } catch (const std::exception& e) {
    return Failed(e);
  }
}

std::string WriteProgram(const CControlProgram& program, bool pretty) {
  std::size_t room = 2 * kObjectRoom;
  for (const auto& ps : program) {
    room += kObjectRoom + std::size(kStatementFields) * kFieldRoom + kDriveStmsRoom;
    if (ps->DriveStms)
      room += static_cast<std::size_t>(ps->DriveStms->Count()) *
              (kObjectRoom + std::size(kDriveFields) * kFieldRoom);
  }
  Writer w(pretty, room);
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
