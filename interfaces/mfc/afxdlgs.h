// Class-library subset (platform stand-in): the common file dialog. There is
// no window system here: a dialog asks an injectable chooser (a host
// command or a test gives the path); without one every dialog is
// cancelled.
#pragma once

#include <functional>
#include <string>

#include "mfc/afxstr.h"
#include "mfc/afxtypes.h"

inline constexpr int IDCANCEL = 2;

namespace mfc {

// What a dialog shows: open (true) or save, default extension, filter and
// title.
struct FileDialogRequest {
  bool open = true;
  std::string defaultExtension;
  std::string filter;
  std::string title;
};
// Fills path and returns true for OK; false cancels.
using FileChooser = std::function<bool(const FileDialogRequest& request, std::string& path)>;
// Replaces the chooser (null: cancel every dialog); returns the previous one.
FileChooser SetFileChooser(FileChooser chooser);

}  // namespace mfc

class CFileDialog {
 public:
  CFileDialog(BOOL openFileDialog, const char* defaultExtension = nullptr,
              const char* fileName = nullptr, DWORD flags = 0, const char* filter = nullptr,
              void* parent = nullptr);
  // IDOK (1) with a path, or IDCANCEL (2).
  int DoModal();
  CString GetPathName() const { return path_; }

  struct {
    const char* lpstrTitle = nullptr;
    DWORD Flags = 0;
  } m_ofn;

 private:
  bool open_;
  std::string defaultExtension_;
  std::string filter_;
  CString path_;
};
