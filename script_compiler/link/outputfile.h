// script_compiler (library), linker layer: PendingOutput, one output file of
// a link written to a temporary file beside its target and renamed into place
// only when the whole link succeeded; a failed link leaves no output of its
// own behind. Also the check that outputs and inputs are distinct files.
// Includes the file layer only.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "files/textstring.h"

namespace pvrc::link {

class PendingOutput {
 public:
  // Creates the temporary file; failure throws parv::file_exception with the
  // target's path.
  explicit PendingOutput(const TextString& target);
  ~PendingOutput();  // removes the temporary file unless committed
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  void write(std::span<const uint8_t> bytes);
  // Renames the temporary file onto the target.
  void commit();

  const TextString& target() const { return target_; }
  const TextString& temporary() const { return temp_; }

 private:
  TextString target_;
  TextString temp_;
  bool committed_ = false;
};

}  // namespace pvrc::link
