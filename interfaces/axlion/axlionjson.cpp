// Drive-object library, JSON files: the controller defaults file (layer:
// platform stand-in). Read with the pull reader: the whole text is first
// checked to be JSON (so that a syntax error anywhere is reported as such),
// then read member by member; members the file does not need are passed
// over.
#include "axlion/axlionjson.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

#include "axlion/axlionjsonrefused.h"
#include "axlion/jsoncursor.h"

namespace axlion::json {
namespace {

using Kind = JsonCursor::Kind;

// The kind is peeked before Integer is called, so a string, null or object is refused here without
// being consumed as a number. Both bounds are allowed values, and the same bounds go into the
// refusal, so its text states the range that was tested.
int64_t ReadInteger(JsonCursor& c, const std::string& field, int64_t minimum, int64_t maximum) {
  int64_t n = 0;
  if (c.Peek() != Kind::kNumber || !c.Integer(n) || n < minimum || n > maximum)
    throw NotAnInteger(field, minimum, maximum);
  return n;
}

// The bounds come from T itself, so the cast can't change the value: for uint8_t, 255 is read and
// 256 is refused instead of wrapping to 0.
template <class T>
T ReadIntegerOf(JsonCursor& c, const std::string& field) {
  return static_cast<T>(
      ReadInteger(c, field, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

std::string ReadText(JsonCursor& c, const std::string& field) {
  if (c.Peek() != Kind::kString) throw Refused(Problem::kExpectedString, field);
  return c.String();
}

// Peeking first turns a value of the wrong kind into a refusal that carries its field path.
void BeginObject(JsonCursor& c, const std::string& field) {
  if (c.Peek() != Kind::kObject) throw Refused(Problem::kExpectedObject, field);
  c.BeginObject();
}

void BeginArray(JsonCursor& c, const std::string& field) {
  if (c.Peek() != Kind::kArray) throw Refused(Problem::kExpectedArray, field);
  c.BeginArray();
}

// Reads the members of an object: `member(key)` reads the value of a
// member it knows and returns true, else the value is passed over.
template <class F>
void ReadMembers(JsonCursor& c, const std::string& field, const F& member) {
  BeginObject(c, field);
  std::string key;
  // A callback that returns true must have read the whole value, and one that returns false must
  // have left it unread, because Skip then consumes it. Breaking either rule puts the cursor out
  // of step for the next member.
  while (c.NextMember(key))
    if (!member(key)) c.Skip();
}

// The reference points into the optional, so it must be copied while that optional lives, as the
// callers here do.
template <class T>
const T& Required(const std::optional<T>& value, const std::string& field) {
  if (!value) throw Refused(Problem::kMissing, field);
  return *value;
}

CValueLimits ReadLimits(JsonCursor& c, const std::string& path) {
  // Optionals tell a member that is absent from one given as 0, which is a valid limit.
  std::optional<int64_t> minimum, maximum;
  std::optional<uint8_t> decimals;
  ReadMembers(c, path, [&](const std::string& key) {
    if (key == "Minimum") {
      minimum = ReadIntegerOf<int64_t>(c, Join(path, key));
    } else if (key == "Maximum") {
      maximum = ReadIntegerOf<int64_t>(c, Join(path, key));
    } else if (key == "Decimals") {
      decimals = ReadIntegerOf<uint8_t>(c, Join(path, key));
    } else {
      return false;
    }
    return true;
  });
  // Presence is checked once the object has been read to its end, so members may come in any
  // order. With only Maximum left out of SpeedLimits, the refusal names SpeedLimits.Maximum.
  CValueLimits l;
  l.Minimum = Required(minimum, Join(path, "Minimum"));
  l.Maximum = Required(maximum, Join(path, "Maximum"));
  l.Decimals = Required(decimals, Join(path, "Decimals"));
  return l;
}

// The path already holds the array index, so a missing member is named like GFunctions[0].FuncNo.
// The three numbers are held only to the int32_t range here.
std::shared_ptr<CGFunction> ReadGFunction(JsonCursor& c, const std::string& path) {
  std::optional<std::string> name;
  std::optional<int32_t> geGroup, funcNo, dinGroup;
  ReadMembers(c, path, [&](const std::string& key) {
    if (key == "FuncName") {
      name = ReadText(c, Join(path, key));
    } else if (key == "GeGroup") {
      geGroup = ReadIntegerOf<int32_t>(c, Join(path, key));
    } else if (key == "FuncNo") {
      funcNo = ReadIntegerOf<int32_t>(c, Join(path, key));
    } else if (key == "DinGroup") {
      dinGroup = ReadIntegerOf<int32_t>(c, Join(path, key));
    } else {
      return false;
    }
    return true;
  });
  auto g = std::make_shared<CGFunction>();
  g->FuncName = Required(name, Join(path, "FuncName"));
  g->GeGroup = Required(geGroup, Join(path, "GeGroup"));
  g->FuncNo = Required(funcNo, Join(path, "FuncNo"));
  g->DinGroup = Required(dinGroup, Join(path, "DinGroup"));
  return g;
}

// The eight limits, in the order they are looked for.  ORDER LIMITS
constexpr const char* kLimitNames[] = {"NumberLimits", "PositionLimits",  "SpeedLimits",
                                       "DwellLimits",  "MLimits",         "DLimits",
                                       "LoopCountLimits", "SubProgLimits"};
// Entry k must be the member named by kLimitNames[k]: index 1 is PositionLimits in both. The
// assertion below compares only the lengths, so a swapped pair would compile and store limits
// under the wrong quantity.
constexpr CValueLimits CControlDefaults::*kLimitMembers[] = {
    &CControlDefaults::NumberLimits, &CControlDefaults::PositionLimits,
    &CControlDefaults::SpeedLimits,  &CControlDefaults::DwellLimits,
    &CControlDefaults::MLimits,      &CControlDefaults::DLimits,
    &CControlDefaults::LoopCountLimits, &CControlDefaults::SubProgLimits};
static_assert(std::size(kLimitNames) == std::size(kLimitMembers));

}  // namespace

ReadResult<CControlDefaults> ParseDefaults(std::string_view text) {
  try {
    try {
      // This pass builds nothing. It runs first so that a syntax error near the end of the text is
      // reported ahead of a missing or mistyped member near the start.
      JsonCursor syntax(text, kMaxDepth);
      syntax.Skip();
      syntax.Finish();
    } catch (const JsonCursor::SyntaxError& e) {
      return NotJson(e);
    } catch (const JsonCursor::TooDeep&) {
      return TooDeep();
    }
    // A second cursor starts again at the beginning of the same text, with the same depth limit.
    JsonCursor c(text, kMaxDepth);
    if (c.Peek() != Kind::kObject) throw Refused(Problem::kExpectedObject, "");
    std::optional<CValueLimits> limits[std::size(kLimitNames)];
    std::optional<int32_t> lowerBound;
    std::optional<std::vector<std::string>> names;
    // Records that the member was present, so an empty AxisNames object is refused for its missing
    // LowerBound, not as a missing AxisNames.
    bool axisNames = false;
    std::shared_ptr<GFunctionCollection> functions;
    ReadMembers(c, "", [&](const std::string& key) {
      for (std::size_t k = 0; k < std::size(kLimitNames); ++k) {
        if (key != kLimitNames[k]) continue;
        limits[k] = ReadLimits(c, key);
        return true;
      }
      if (key == "AxisNames") {
        axisNames = true;
        ReadMembers(c, key, [&](const std::string& member) {
          const std::string field = Join(key, member);
          if (member == "LowerBound") {
            lowerBound = ReadIntegerOf<int32_t>(c, field);
          } else if (member == "Names") {
            names.emplace();
            BeginArray(c, field);
            // The index counts from 0 whatever LowerBound says, and serves only to name the item
            // in a refusal.
            for (std::size_t i = 0; c.NextItem(); ++i) names->push_back(ReadText(c, Index(field, i)));
          } else {
            return false;
          }
          return true;
        });
        return true;
      }
      if (key == "GFunctions") {
        // Made as soon as the key is seen, so an empty array gives an empty collection and still
        // counts as present.
        functions = std::make_shared<GFunctionCollection>();
        BeginArray(c, key);
        for (std::size_t i = 0; c.NextItem(); ++i) functions->Add(ReadGFunction(c, Index(key, i)));
        return true;
      }
      return false;
    });
    // Nothing is built until every member has been read. If several are missing, the one refused
    // is the first in the order of these checks, limits in table order and then AxisNames and
    // GFunctions, wherever they would stand in the file.
    auto d = std::make_shared<CControlDefaults>();
    for (std::size_t k = 0; k < std::size(kLimitNames); ++k)
      (*d).*kLimitMembers[k] = Required(limits[k], kLimitNames[k]);
    if (!axisNames) throw Refused(Problem::kMissing, "AxisNames");
    d->AxisNames.LowerBound = Required(lowerBound, "AxisNames.LowerBound");
    d->AxisNames.Names = Required(names, "AxisNames.Names");
    if (!functions) throw Refused(Problem::kMissing, "GFunctions");
    d->GFunctions = functions;
    return d;
  } catch (const Refusal& r) {
    // Refusals thrown in the helpers and callbacks end up here and become the result, so a partly
    // read object is never returned.
    return r;
  } catch (const JsonCursor::SyntaxError& e) {
    return NotJson(e);
  } catch (const std::exception& e) {
    return Failed(e);
  }
}

}  // namespace axlion::json
