// script_compiler (library), linker layer: PendingOutput, one output file of
// a link, staged through platform::StagedFile: written whole to a temporary
// with a unique name beside its target (never through a planted link), and
// put in place only when every output of the link is complete, so that a
// failed or stopped link leaves earlier outputs as they were. A target that
// exists and is no regular file (a device, a FIFO, a folder) is refused.
// Includes the file layer and the platform stand-in only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

#include "base/textstring.h"

namespace platform {
class StagedFile;
}

namespace pvrc::link {

class PendingOutput {
 public:
  // Creates the temporary file; failure throws parv::file_exception with the
  // target's path and the reason.
  explicit PendingOutput(const TextString& target);
  ~PendingOutput();  // removes the temporary file unless committed
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  // Writes the whole content and flushes it to disk (a full disk or a
  // file-size limit throws, naming the target and the system's reason).
  void write(std::span<const uint8_t> bytes);
  // Renames the temporary file onto the target.
  void commit();
  // Puts the outputs (written whole; nulls are skipped) in place as one
  // batch: renamed in the order given, each folder flushed once after the
  // renames rather than once a file. A failed rename throws for its output
  // as commit does; the outputs renamed before it stay (they are whole), the
  // rest are removed and their targets stay as they were.
  static void commitall(std::initializer_list<PendingOutput*> outputs);

  const TextString& target() const { return target_; }

 private:
  [[noreturn]] void fail() const;
  TextString target_;
  std::unique_ptr<platform::StagedFile> file_;
};

}  // namespace pvrc::link
