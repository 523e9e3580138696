// logic_compiler (library): output path helpers of the newer family:
// CreateDirectoryPath (a folder with every missing parent) and its four
// helpers. Separators are the backslash, the slash and the drive colon.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/stagedfile.h"
#include "vesk/evesk_compiler.h"
#include "vesk/files/evesk_paths.h"

namespace {

// The trimming buffer of CreateDirectoryPath (MAX_PATH).
constexpr std::size_t kPathBuffer = 260;
// Longest path the system takes (PATH_MAX with its zero); a longer one
// cannot be made and is refused before the recursion over its parents,
// whose depth this bounds.
constexpr int kLongestPath = 4095;

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// A path that names no folder to make: empty, a root or a drive ("/",
// "C:", "C:\\"), or "." and "..", which are there. (A short name such as
// "ab" or "/a" is a folder like any other.)
bool IsRootDriveOrDot(std::string_view p) {
  while (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.remove_suffix(1);
  if (p.empty() || p == "." || p == "..") return true;
  return p.size() == 2 && p[1] == ':';
}

// A folder made now, or one that another writer made meanwhile (a file of
// that name is no folder). One made now is the run's: a failed write of
// the block's files takes it away again (platform::FolderRecord).
bool MakeDirectory(const char* path, int& error) { return platform::MakeFolder(path, &error); }

}  // namespace

int IsExistingDirectory(CString path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

CString GetParentPath(CString path) {
  const std::string& p = path.str();
  for (std::size_t i = p.size(); i-- > 0;)
    if (IsSeparator(p[i])) return CString(p.substr(0, i));
  return path;
}

void TrimTrailingBlanks(char* text) {
  if (!text) return;
  std::size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = 0;
}

char* TrimAndUnquote(char* text) {
  if (!text) return text;
  while (*text == ' ') ++text;
  TrimTrailingBlanks(text);
  if (*text == '"') {
    ++text;
    std::size_t n = std::strlen(text);
    if (n > 0 && text[n - 1] == '"') text[n - 1] = 0;
  }
  TrimTrailingBlanks(text);
  return text;
}

void CreateDirectoryPath(CString path) {
  if (path.GetLength() > 0 && path[path.GetLength() - 1] == '\\')
    path = path.Left(path.GetLength() - 1);
  if (IsRootDriveOrDot(path.str())) return;
  if (path.GetLength() > kLongestPath)
    AfxThrowFileException(CFileException::badPath, ENAMETOOLONG, path);
  // The trimmed text only decides whether the path names a folder to make;
  // a path longer than the buffer is judged by its first kPathBuffer - 1
  // bytes.
  char buffer[kPathBuffer];
  std::strncpy(buffer, path, kPathBuffer - 1);
  buffer[kPathBuffer - 1] = 0;
  if (IsRootDriveOrDot(TrimAndUnquote(buffer))) return;
  if (IsExistingDirectory(path)) return;
  // Every missing parent first; the first name of a relative path has no
  // parent to make, but is made itself.
  if (CString parent = GetParentPath(path); parent != path) CreateDirectoryPath(parent);
  // The system's reason goes with the failure (a folder that cannot be
  // written in, a name too long).
  int error = 0;
  if (!MakeDirectory(path, error) && !MakeDirectory(path, error))
    AfxThrowFileException(CFileException::badPath, error ? error : -1, path);
}
