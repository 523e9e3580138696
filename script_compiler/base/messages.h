// script_compiler (library), base layer: the message table, ids 7501 to 9001
// with their texts (UTF-8), as the library carries them.
#pragma once

namespace pvrc::Messages {

// The text of an id, or null when the table holds none for it.
const char* find(int id);

}  // namespace pvrc::Messages
