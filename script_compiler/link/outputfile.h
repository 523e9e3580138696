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
class StagedBatch;
class StagedFile;
}

namespace pvrc::link {

class PendingOutput;

// The outputs of one link, put in place together. While a batch is open
// (from before the first output is created until it commits), an output's
// write sends its data to the disk without waiting for it; commit then
// flushes every output, one after the other, before the first rename (the
// file system makes most of them lasting in one step rather than a step
// each), renames them and flushes their folder once. A batch that ends
// without committing leaves every target as it was.
class OutputBatch {
 public:
  OutputBatch();
  ~OutputBatch();
  OutputBatch(const OutputBatch&) = delete;
  OutputBatch& operator=(const OutputBatch&) = delete;

  // Puts the outputs (written whole; nulls are skipped) in place, renamed in
  // the order given. A failed flush throws for its output, every target
  // staying as it was; a failed rename throws for its output as
  // PendingOutput::commit does, the outputs renamed before it staying (they
  // are whole) and the rest removed, their targets as they were.
  void commit(std::initializer_list<PendingOutput*> outputs);

 private:
  std::unique_ptr<platform::StagedBatch> batch_;
};

class PendingOutput {
 public:
  // Creates the temporary file; failure throws parv::file_exception with the
  // target's path and the reason.
  explicit PendingOutput(const TextString& target);
  ~PendingOutput();  // removes the temporary file unless committed
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  // Writes the whole content and flushes it to disk, or (inside an
  // OutputBatch) sends it there, the batch flushing it (a full disk or a
  // file-size limit throws, naming the target and the system's reason).
  void write(std::span<const uint8_t> bytes);
  // Renames the temporary file onto the target (inside an OutputBatch: hands
  // it to the batch).
  void commit();


 private:
  friend class OutputBatch;
  [[noreturn]] void fail() const;
  TextString target_;
  std::unique_ptr<platform::StagedFile> file_;
};

}  // namespace pvrc::link
