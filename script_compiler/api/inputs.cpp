// script_compiler (library), API layer: input path lists.
#include "api/inputs.h"

#include <string_view>

#include "files/path.h"

namespace pvrc::Inputs {

// Turns a ";"-separated list into full paths in the order given, a null list giving an empty
// vector, and tells a library from an object by its extension alone.
std::vector<TextString> split(const char* list) {
  std::vector<TextString> out;
  std::string_view rest = list ? list : "";
  while (!rest.empty()) {
    size_t semi = rest.find(';');
    std::string_view piece = rest.substr(0, semi);
    // Without a further ";" the piece above took the whole rest, so an empty rest ends the loop.
    rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
    if (piece.empty()) continue;
    TextString path(piece);
    PathFull(path);
    out.push_back(std::move(path));
  }
  return out;
}

bool islibrary(const TextString& path) {
  TextString p(path);
  return PathExtension(p).text.equalsnocase(u".obl") == 0;
}

}  // namespace pvrc::Inputs
