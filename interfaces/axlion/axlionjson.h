// Drive-object library, JSON files: platform stand-in (layer: platform
// stand-in). Reads a controller defaults file and reads and writes a
// control program object, using the library's property names as keys, so
// that anyone who knows the drive-object library can write one. Every
// malformed file is refused with its numbered problem and the field it
// stands in (axlionjsonresult.h), which the caller reports naming the file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "axlion/axlionjsonresult.h"
#include "axlion/ccontroldefaults.h"
#include "axlion/ccontrolprogram.h"

namespace axlion::json {

// Nesting deeper than this is refused before it is built: the files have at
// most four levels (program, statement, drive statements, drive statement).
inline constexpr int kMaxDepth = 16;

// A defaults file:
//   {"NumberLimits": {"Minimum": 0, "Maximum": 254, "Decimals": 0}, ... the
//    eight limits ..., "AxisNames": {"LowerBound": 1, "Names": ["X", ...]},
//    "GFunctions": [{"FuncName": "01", "GeGroup": 1, "FuncNo": 1,
//                    "DinGroup": 1}, ...]}
// The defaults read, or the refusal ("FIELD: problem" its text).
ReadResult<CControlDefaults> ParseDefaults(std::string_view text);

// A program file: an array of statements, each an object of the
// CControlStatement values and Valid flags under their property names and
// "DriveStms" (an array of drive statements, objects of the CDriveStatement
// values and flags, or null). A value left out is 0, a flag left out is set
// when its value is given and clear when not, and a missing "DriveStms" is
// null; so the compact form written below and the full form with every
// value and flag both read. Any other key is refused. The program read, or
// the refusal.
ReadResult<CControlProgram> ParseProgram(std::string_view text);

// The program file text, compact: keys in property order, a value only when
// it is not 0 or its flag is set, a flag only when it is clear beside a
// written value, "DriveStms" only when there is a collection; no blanks, or
// with `pretty` two blanks of indent per level; a final line feed.
std::string WriteProgram(const CControlProgram& program, bool pretty = false);

}  // namespace axlion::json
