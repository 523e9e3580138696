// Drive-object library, JSON files: the texts of the refusals (layer:
// platform stand-in).
#include <cstddef>

#include "axlion/axlionjsonresult.h"

namespace axlion::json {

// A range refusal at [3].DriveStms[0].Axis with inserts 1 and 6 reads "[3].DriveStms[0].Axis:
// expected an integer from 1 to 6".
std::string Refusal::Text() const {
  // An insert that was not supplied becomes empty text, so a short list never causes a read past
  // its end.
  const auto insert = [this](std::size_t i) { return i < inserts.size() ? inserts[i] : std::string(); };
  std::string problem;
  // There is no default case: a Problem added without a case here would leave the text blank after
  // the colon.
  switch (number) {
    case Problem::kNone: return std::string();
    case Problem::kNotJson:
      problem = "not valid JSON: " + insert(0) + " at line " + std::to_string(line) + ", column " +
                std::to_string(column);
      break;
    case Problem::kTooDeep: problem = "nested deeper than " + insert(0) + " levels"; break;
    case Problem::kExpectedObject: problem = "expected an object"; break;
    case Problem::kExpectedArray: problem = "expected an array"; break;
    case Problem::kExpectedStatements: problem = "expected an array of statements"; break;
    case Problem::kExpectedArrayOrNull: problem = "expected an array or null"; break;
    case Problem::kExpectedString: problem = "expected a string"; break;
    case Problem::kExpectedInteger:
      problem = "expected an integer from " + insert(0) + " to " + insert(1);
      break;
    case Problem::kExpectedFlag: problem = "expected true or false"; break;
    case Problem::kMissing: problem = "missing"; break;
    case Problem::kUnknownField: problem = "unknown field"; break;
    // Returns at once, so the reason gets no "(document)" prefix.
    case Problem::kFailed: return insert(0);
  }
  return (field.empty() ? std::string("(document)") : field) + ": " + problem;
}

}  // namespace axlion::json
