// logic_compiler (library): the output path helpers of the newer family
// (defined in evesk_compiler_paths.cpp), exported for programs of the
// installed library.
// Layer: library (logic_compiler), vesk/files/.
#pragma once

#include "base/ebin_export.h"
#include "mfc/afx.h"

// Creates the folder and every missing parent; a trailing separator is
// ignored; paths shorter than 3 characters and existing folders are left
// alone. Throws CFileException (badPath, -1, the path) when a folder cannot
// be made. Separators: backslash, slash, colon.
EBIN_EXPORT void CreateDirectoryPath(CString path);
EBIN_EXPORT int IsExistingDirectory(CString path);
EBIN_EXPORT CString GetParentPath(CString path);
EBIN_EXPORT void TrimTrailingBlanks(char* text);
EBIN_EXPORT char* TrimAndUnquote(char* text);
