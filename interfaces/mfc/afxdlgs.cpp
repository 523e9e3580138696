// Class-library subset (platform stand-in): the common file dialog.
#include "mfc/afxdlgs.h"

#include "mfc/afxres.h"

namespace {

// Answers file dialogs by passing the request to one chooser shared by the whole process, built on
// first use, so installing another chooser changes the outcome of dialogs that already exist but
// have not yet run.
mfc::FileChooser& Chooser() {
  static mfc::FileChooser chooser;
  return chooser;
}

}  // namespace

namespace mfc {

FileChooser SetFileChooser(FileChooser chooser) {
  FileChooser previous = std::move(Chooser());
  Chooser() = std::move(chooser);
  return previous;
}

}  // namespace mfc

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName,
                         DWORD flags, const char* filter, void* /*parent*/)
    : open_(openFileDialog != 0),
      defaultExtension_(defaultExtension ? defaultExtension : ""),
      filter_(filter ? filter : ""),
      path_(fileName) {
  m_ofn.Flags = flags;
}

int CFileDialog::DoModal() {
  if (!Chooser()) return IDCANCEL;
  mfc::FileDialogRequest request;
  request.open = open_;
  request.defaultExtension = defaultExtension_;
  request.filter = filter_;
  request.title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : "";
  std::string path;
  // An empty path counts as a cancel even when the chooser returns true; path_ changes only on
  // IDOK, so a cancelled dialog keeps its initial name.
  if (!Chooser()(request, path) || path.empty()) return IDCANCEL;
  path_ = path.c_str();
  return IDOK;
}
