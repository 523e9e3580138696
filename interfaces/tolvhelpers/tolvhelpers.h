// TolvHelpers library (platform stand-in): TolvFldMgrHelper, the static
// helpers of the newer family's host: the current document, the target
// extension and helper target (set by the host program), and the context
// texts of error-list entries and feature reports.
//
// Context texts (this stand-in's navigation format):
//   FormatErrorContext(block, row, column, n)  "<block>\<row>\<column>\<n>"
//   GetTolvBlockContextString(kind, block, x)  "<kind>\<block>"
#pragma once

#include <cstdint>

#include "mfc/afxstr.h"
#include "tolv/tolv.h"

class TolvFldMgrHelper {
 public:
  // The current document: a new reference, or null when the host set none.
  static ITolvDocument* GetTolvDocument();
  // The target extension: a new reference, or null.
  static ITolvTarget* GetTargetExtension();
  static std::int32_t GetHelperTarget();
  static CString FormatErrorContext(const char* blockName, int row, int column, int n);
  static CString GetTolvBlockContextString(int kind, const char* blockName, bool withBlock);

  // The host's side: each setter keeps one reference (null releases it).
  static void SetTolvDocument(ITolvDocument* document);
  static void SetTargetExtension(ITolvTarget* target);
  static void SetHelperTarget(std::int32_t target);
};
