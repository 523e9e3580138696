// script_compiler (library), linker layer: PendingOutput.
#include "link/outputfile.h"

#include <cerrno>
#include <iterator>
#include <string>

#include "files/exceptions.h"
#include "platform/stagedfile.h"

namespace pvrc::link {

// Turns the results of staged file calls into file exceptions that name the target. An output is
// constructed, written once and then committed, in that order, because write also finishes the
// temporary file. Under a batch, each output's commit comes first and CommitAll follows, so a
// failure there has to be traced back to its output.
PendingOutput::PendingOutput(const TextString& target)
    : target_(target), file_(std::make_unique<platform::StagedFile>(target.narrow())) {
  // The path is checked before Create, so a refused target leaves no temporary file behind.
  std::string problem = platform::OutputPathProblem(target.narrow());
  if (!problem.empty()) throw parv::file_exception(EINVAL, target_, problem);
  if (!file_->Create()) fail();
}

PendingOutput::~PendingOutput() = default;

void PendingOutput::fail() const {
  int error = file_->Error();
  throw parv::file_exception(static_cast<uint32_t>(error), target_, platform::ErrorText(error));
}

void PendingOutput::write(std::span<const uint8_t> bytes) {
  if (!file_->Write(bytes.data(), bytes.size()) || !file_->Finish()) fail();
}

void PendingOutput::commit() {
  if (!file_->Commit()) fail();
}

OutputBatch::OutputBatch() : batch_(std::make_unique<platform::StagedBatch>()) {}

OutputBatch::~OutputBatch() = default;

void OutputBatch::commit(std::initializer_list<PendingOutput*> outputs) {
  for (PendingOutput* o : outputs)
    if (o) o->commit();  // handed to the batch
  if (batch_->CommitAll()) return;
  const int error = batch_->Error();
  // The batch reports a failed path, not an output, so the first output whose resolved target
  // equals that path gives the exception its name.
  const PendingOutput* failed = nullptr;
  for (PendingOutput* o : outputs)
    if (o && !failed && o->file_->Resolved() == batch_->FailedTarget()) failed = o;
  if (!failed) failed = *std::prev(outputs.end());
  throw parv::file_exception(static_cast<uint32_t>(error), failed->target_,
                             platform::ErrorText(error));
}

}  // namespace pvrc::link
