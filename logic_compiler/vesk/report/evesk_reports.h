// logic_compiler (library): the record the newer family's reports keep
// while a compiler lives: the host's output pane the reports and summaries
// are written to, the texts of the last firmware feature report, and the
// count of every diagnostic passed on. EVesk_Compiler holds one (its
// m_report, which only vesk/report/ names); the other folders write to the
// pane through the compiler's outputPane().
// Layer: library (logic_compiler), vesk/report/.
#pragma once

#include <cstdint>
#include <memory>

#include "mfc/afx.h"

namespace logic_compiler::vesk {

struct FeatureReportTexts;

// The host's output pane: opened once (its name the resource string
// EVesk_Compiler::kPaneNameString), written line by line, closed when asked
// and when it goes. Without a host window it stays closed (id -1) and its
// lines go nowhere.
class OutputPane {
 public:
  OutputPane() = default;
  ~OutputPane() { Close(); }
  OutputPane(const OutputPane&) = delete;
  OutputPane& operator=(const OutputPane&) = delete;

  void Open();
  void WriteLine(const CString& line);
  void Close();
  // The host's id of the pane (-1 while not open).
  std::int32_t Id() const { return id_; }

 private:
  std::int32_t id_ = -1;
};

struct ReportRecord {
  ReportRecord();
  ~ReportRecord();
  OutputPane pane;
  std::unique_ptr<FeatureReportTexts> featureTexts;  // made when first asked
  unsigned long diagnosticCount = 0;  // errors, warnings, internal errors alike
};

}  // namespace logic_compiler::vesk
