// Drive-object library, JSON files: platform stand-in (layer: platform
// stand-in).
#include "axlion/AxlionJson.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "axlion/AxlionJsonRefused.h"

namespace axlion::json {
namespace {

using Json = nlohmann::json;

// Returns a reference into the parsed document, so the root must outlive it. An empty path means
// the root itself, which a refusal names "(document)".
const Json& Member(const Json& object, const std::string& path, const std::string& key) {
  if (!object.is_object()) throw Refused{path.empty() ? "(document)" : path, "expected an object"};
  auto it = object.find(key);
  if (it == object.end()) throw Refused{Join(path, key), "missing"};
  return *it;
}

// The value as an integer from minimum to maximum, refused naming `field`.
int64_t CheckedInteger(const Json& v, const std::string& field, int64_t minimum, int64_t maximum) {
  const auto refused = [&] { return NotAnInteger(field, minimum, maximum); };
  // A number written with a fraction, such as 3.0, is held as floating point and refused here,
  // even when its value is whole.
  if (!v.is_number_integer()) throw refused();
  // Must come before the signed read: 18446744073709551615 would turn into -1 there and could pass
  // a range that allows negatives. The cast of maximum relies on it not being negative.
  if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(maximum)) throw refused();
  const int64_t n = v.get<int64_t>();
  if (n < minimum || n > maximum) throw refused();
  return n;
}

int64_t Integer(const Json& object, const std::string& path, const std::string& key,
                int64_t minimum, int64_t maximum) {
  return CheckedInteger(Member(object, path, key), Join(path, key), minimum, maximum);
}

// The range is that of T, so the cast cannot change the value: for uint8_t, 255 passes and 256 is
// refused.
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

// Turns both parse failures into Refused, so callers handle one kind of error. The callback sees
// the depth while parsing and throws to stop at once; returning true keeps each value. TooDeep is
// a local type, so the handler for library exceptions cannot take it.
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

// The key serves twice, to find the object in the root and as the path that refusals of its three
// members start from.
CValueLimits Limits(const Json& root, const std::string& key) {
  const Json& object = Member(root, "", key);
  CValueLimits l;
  l.Minimum = IntegerOf<int64_t>(object, key, "Minimum");
  l.Maximum = IntegerOf<int64_t>(object, key, "Maximum");
  l.Decimals = IntegerOf<uint8_t>(object, key, "Decimals");
  return l;
}


}  // namespace

// Gives either complete defaults or null with error set; error is left untouched on success. The
// first problem found ends the reading, and fileName is used only in messages.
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
      // The zero-based position goes into the refusal, so that the faulty entry can be found in
      // the file.
      if (!names[i].is_string()) throw Refused{Index("AxisNames.Names", i), "expected a string"};
      d->AxisNames.Names.push_back(names[i].get<std::string>());
    }

    const Json& functions = Array(root, "", "GFunctions");
    for (std::size_t i = 0; i < functions.size(); ++i) {
      const std::string path = Index("GFunctions", i);
      // An entry need not be tested for being an object here: the first Text call does so through
      // Member and refuses it under this path.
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
    // For the text [] and the file name defaults.json this gives "defaults.json: (document):
    // expected an object".
    error = fileName + ": " + r.field + ": " + r.problem;
  } catch (const std::exception& e) {
    // Other standard exceptions, such as a failed allocation, also end as a message and null
    // instead of reaching the caller.
    error = fileName + ": " + e.what();
  }
  return nullptr;
}

}  // namespace axlion::json
