// script_compiler (library), API layer: the table of source file names that
// SourcePos::file indexes (the main file and every include file, in the order
// they were opened). The source reader fills it; diagnostics read it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pvrc::SourceFiles {

// A compile reads at most this many files (main file and includes); the
// file index of a SourcePos is 16 bits and names beyond it are never stored.
inline constexpr size_t kMaxFiles = 2048;

// Appends a full path and returns its index, or -1 when the table is full.
// An include file names the file (index) and line of its #include.
int add(std::string_view path, int includer = -1, unsigned line = 0);
// The file (index) and line that included the file of an index; false for
// the main source and an unknown index. An includer was added before the
// file it included: its index is the smaller.
bool includedfrom(size_t index, size_t& includer, unsigned& line);
// The name of an index; "" for an index at or beyond the table or kMaxFiles.
const char* name(size_t index);
size_t count();
// Empties the table (start of a compile, PvrcDestroy).
void clear();

}  // namespace pvrc::SourceFiles
