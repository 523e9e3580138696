// Sorn instruction-set library (platform stand-in): services besides the
// database: error texts, host console (recordable), debug integers,
// variable indexes, CRC32 and the external C image header.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mfc/afxstr.h"
#include "sorn/instructionset.h"
#include "sorn/moxproxy.h"
#include "sorn/sorn_types.h"

class GFileReaderWriter;

// The error text of code at level (0 error, 1 warning); texts come from the
// database file's [errors] table, "Error <code>" when it has none. Nonzero.
int SornCreateError(unsigned code, int level, CString& text);

// The error text of code used as a format for the arguments described by
// kinds (see logic_compiler's FormatMatches: 'i' int, 'l' long, 's' text,
// 'f' double, 'p' pointer). A text whose conversions do not take those
// arguments is not used as a format: it is returned as it stands. Nonzero.
int SornFormatError(unsigned code, int level, CString& text, const char* kinds, ...);
// True when every conversion of format takes the argument of the same place
// in kinds and there are no more conversions than kinds.
bool SornFormatMatches(const char* format, const char* kinds);

// One line on the host console: tab 1 is the compiler's; code -1 = none.
void SornConsoleOutput(const char* text, int tab, int code);
// A heading line on the host console (shown like any other line).
void SornConsoleOutputHdg(const char* text, int tab, int code);

// A debug integer by name, from the environment variable of that name
// (decimal or 0x hex); fallback when unset or not a number.
int SornRegGetDebugInt(const char* name, int fallback);

// The variable index of a variable reference (the upper 24 bits).
inline int SornVarIndexGetIndex(HVARINDEX index) { return static_cast<int>(index >> 8); }

// CRC32 (reflected, polynomial 0xEDB88320) over length bytes, chained by
// passing the previous result as seed; the first seed is 0xFFFFFFFF. The
// result is not inverted.
DWORD SornComputeCRC32(const void* data, DWORD length, DWORD seed);

// Header of an external C image: 28 bytes, 14 little-endian words, the
// image's length in pages of 512 bytes and the bytes used of its last page.
struct ExternalBlockHeaderRecord {
  WORD signature;      // offset 0
  WORD lastPageBytes;  // offset 2: bytes used of the last page; 0 = all 512
  WORD pageCount;      // offset 4: pages of 512 bytes, the last one partial
  WORD other[11];      // offsets 6..27, copied as they are
};
inline constexpr DWORD kExternalHeaderSize = 28;
inline constexpr DWORD kExternalPageSize = 512;

// Reads the header at offset of the reader's file. 0 when the reader is
// null, the file is shorter than the header, the last-page count is 512 or
// more, the page count is 0, or the image it describes runs past the end of
// the file. Nonzero on success; the read position is then after the header.
int GetExternalFileHeaderStruct(GFileReaderWriter* reader, ExternalBlockHeaderRecord* record,
                                DWORD offset);

namespace sorn {

// The text of an error code from the database's [errors] table; found tells
// whether it has one.
std::string ErrorText(unsigned code, bool& found);

// The console: by default lines go to stdout ("text" or "text (code)").
using ConsoleSink = std::function<void(const std::string& text, int tab, int code)>;
ConsoleSink SetConsoleSink(ConsoleSink sink);  // null restores the default

struct ConsoleLine {
  std::string text;
  int tab = 0;
  int code = -1;
};

// Records console lines while it lives (and prints nothing).
class ConsoleRecorder {
 public:
  ConsoleRecorder();
  ~ConsoleRecorder();
  ConsoleRecorder(const ConsoleRecorder&) = delete;
  ConsoleRecorder& operator=(const ConsoleRecorder&) = delete;
  const std::vector<ConsoleLine>& lines() const { return lines_; }
  void clear() { lines_.clear(); }

 private:
  std::vector<ConsoleLine> lines_;
  ConsoleSink previous_;
};

// Overrides a debug integer for tests (takes precedence over the
// environment) until cleared.
void SetDebugIntOverride(const std::string& name, int value);
void ClearDebugIntOverrides();

}  // namespace sorn
