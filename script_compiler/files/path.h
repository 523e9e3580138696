// script_compiler (library), file layer: splitting a path held in a
// TextString into root, directory, file name and extension, replacing one of
// them, and making a path absolute. "/" and "\" both separate; drive paths,
// UNC paths and "http://" addresses are understood.
#pragma once

#include <cstddef>

#include "base/textstring.h"

namespace pvrc {

// A part of a path: its text, where it lies in the path, and the path itself
// so that replace can write back into it.
struct PathPart {
  TextString text;
  size_t start = 0;
  size_t length = 0;
  TextString* path = nullptr;

  // Replaces the part in its path. When the part began (ended) with a
  // separator and the new text does not, that separator is put in front
  // (appended).
  void replace(const TextString& with);
};

// The file name, what follows the last separator after the root (a drive,
// a UNC server and share, an address's host), and the extension.
PathPart PathFileName(TextString& path);
PathPart PathExtension(TextString& path);

// True for "http://" and "https://" addresses, letters in any case.
bool PathIsInternet(const TextString& path);

// True when both paths name one file: the same text, one existing file
// reached through both (device and inode), or one file that writing either
// would land on (symbolic links followed).
bool samefile(const TextString& a, const TextString& b);

// Makes the path absolute against the current directory, lexically: "." and
// ".." steps are resolved, "\" becomes "/", the file need not exist. An
// internet address is left as it is.
void PathFull(TextString& path);

}  // namespace pvrc
