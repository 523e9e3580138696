// Drive-object library, JSON files: platform stand-in (layer: platform
// stand-in).
#include "axlion/AxlionJson.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace axlion::json {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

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

int64_t Integer(const Json& object, const std::string& path, const std::string& key,
                int64_t minimum, int64_t maximum) {
  const Json& v = Member(object, path, key);
  const std::string range = "expected an integer from " + std::to_string(minimum) + " to " +
                            std::to_string(maximum);
  if (!v.is_number_integer()) throw Refused{Join(path, key), range};
  if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(maximum))
    throw Refused{Join(path, key), range};
  const int64_t n = v.get<int64_t>();
  if (n < minimum || n > maximum) throw Refused{Join(path, key), range};
  return n;
}

template <class T>
T IntegerOf(const Json& object, const std::string& path, const std::string& key) {
  return static_cast<T>(Integer(object, path, key, std::numeric_limits<T>::min(),
                                std::numeric_limits<T>::max()));
}

bool Flag(const Json& object, const std::string& path, const std::string& key) {
  const Json& v = Member(object, path, key);
  if (!v.is_boolean()) throw Refused{Join(path, key), "expected true or false"};
  return v.get<bool>();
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
      std::shared_ptr<CControlDriveStms> drives;
      const Json& ds = Member(s, p, "DriveStms");
      if (!ds.is_null()) {
        if (!ds.is_array()) throw Refused{p + ".DriveStms", "expected an array or null"};
        drives = std::make_shared<CControlDriveStms>();
        for (std::size_t k = 0; k < ds.size(); ++k) {
          const std::string q = Index(p + ".DriveStms", k);
          const Json& d = ds[k];
          auto stm = drives->Add(IntegerOf<uint8_t>(d, q, "Axis"), 0,
                                 IntegerOf<int32_t>(d, q, "Position"),
                                 IntegerOf<int32_t>(d, q, "Speed"), IntegerOf<uint8_t>(d, q, "G1"),
                                 IntegerOf<uint8_t>(d, q, "G2"), IntegerOf<uint8_t>(d, q, "G3"),
                                 IntegerOf<uint8_t>(d, q, "G4"));
          stm->NextStm = IntegerOf<int16_t>(d, q, "NextStm");
          stm->AxisValid = Flag(d, q, "AxisValid");
          stm->PositionValid = Flag(d, q, "PositionValid");
          stm->SpeedValid = Flag(d, q, "SpeedValid");
          stm->G1Valid = Flag(d, q, "G1Valid");
          stm->G2Valid = Flag(d, q, "G2Valid");
          stm->G3Valid = Flag(d, q, "G3Valid");
          stm->G4Valid = Flag(d, q, "G4Valid");
          stm->NextStmValid = Flag(d, q, "NextStmValid");
        }
      }
      auto stm = program->Add(
          IntegerOf<uint8_t>(s, p, "Number"), IntegerOf<uint8_t>(s, p, "StepOver"),
          IntegerOf<int32_t>(s, p, "DwellTime"), drives, IntegerOf<int32_t>(s, p, "PathSpeed"),
          IntegerOf<uint8_t>(s, p, "M1"), IntegerOf<uint8_t>(s, p, "M2"),
          IntegerOf<uint8_t>(s, p, "M3"), IntegerOf<uint8_t>(s, p, "D"),
          IntegerOf<int32_t>(s, p, "SubProg"), IntegerOf<int32_t>(s, p, "LoopCount"));
      stm->NumberValid = Flag(s, p, "NumberValid");
      stm->StepOverValid = Flag(s, p, "StepOverValid");
      stm->DwellTimeValid = Flag(s, p, "DwellTimeValid");
      stm->PathSpeedValid = Flag(s, p, "PathSpeedValid");
      stm->M1Valid = Flag(s, p, "M1Valid");
      stm->M2Valid = Flag(s, p, "M2Valid");
      stm->M3Valid = Flag(s, p, "M3Valid");
      stm->DValid = Flag(s, p, "DValid");
      stm->SubProgValid = Flag(s, p, "SubProgValid");
      stm->LoopCountValid = Flag(s, p, "LoopCountValid");
    }
    return program;
  } catch (const Refused& r) {
    error = fileName + ": " + r.field + ": " + r.problem;
  } catch (const std::exception& e) {
    error = fileName + ": " + e.what();
  }
  return nullptr;
}

std::string WriteProgram(const CControlProgram& program) {
  OrderedJson root = OrderedJson::array();
  for (const auto& ps : program) {
    const CControlStatement& s = *ps;
    OrderedJson o = OrderedJson::object();
    o["Number"] = s.Number;
    o["NumberValid"] = s.NumberValid;
    o["StepOver"] = s.StepOver;
    o["StepOverValid"] = s.StepOverValid;
    o["DwellTime"] = s.DwellTime;
    o["DwellTimeValid"] = s.DwellTimeValid;
    o["PathSpeed"] = s.PathSpeed;
    o["PathSpeedValid"] = s.PathSpeedValid;
    o["M1"] = s.M1;
    o["M1Valid"] = s.M1Valid;
    o["M2"] = s.M2;
    o["M2Valid"] = s.M2Valid;
    o["M3"] = s.M3;
    o["M3Valid"] = s.M3Valid;
    o["D"] = s.D;
    o["DValid"] = s.DValid;
    o["SubProg"] = s.SubProg;
    o["SubProgValid"] = s.SubProgValid;
    o["LoopCount"] = s.LoopCount;
    o["LoopCountValid"] = s.LoopCountValid;
    if (!s.DriveStms) {
      o["DriveStms"] = nullptr;
    } else {
      OrderedJson drives = OrderedJson::array();
      for (const auto& pd : *s.DriveStms) {
        const CDriveStatement& d = *pd;
        OrderedJson j = OrderedJson::object();
        j["Axis"] = d.Axis;
        j["AxisValid"] = d.AxisValid;
        j["Position"] = d.Position;
        j["PositionValid"] = d.PositionValid;
        j["Speed"] = d.Speed;
        j["SpeedValid"] = d.SpeedValid;
        j["G1"] = d.G1;
        j["G1Valid"] = d.G1Valid;
        j["G2"] = d.G2;
        j["G2Valid"] = d.G2Valid;
        j["G3"] = d.G3;
        j["G3Valid"] = d.G3Valid;
        j["G4"] = d.G4;
        j["G4Valid"] = d.G4Valid;
        j["NextStm"] = d.NextStm;
        j["NextStmValid"] = d.NextStmValid;
        drives.push_back(std::move(j));
      }
      o["DriveStms"] = std::move(drives);
    }
    root.push_back(std::move(o));
  }
  return root.dump(2) + "\n";
}

}  // namespace axlion::json
