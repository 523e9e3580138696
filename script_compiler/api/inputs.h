// script_compiler (library), API layer: the ";"-separated path lists that
// PvrcLink and PvrcCreateLib receive.
#pragma once

#include <vector>

#include "base/textstring.h"

namespace pvrc::Inputs {

// Splits at each ";" and makes every piece absolute; empty pieces (a
// trailing ";", two in a row) name nothing and are skipped.
std::vector<TextString> split(const char* list);

// A library is named with the extension ".obl" in any letter case;
// everything else is an object.
bool islibrary(const TextString& path);

}  // namespace pvrc::Inputs
