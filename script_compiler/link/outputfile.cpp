// script_compiler (library), linker layer: PendingOutput.
#include "link/outputfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/exceptions.h"
#include "files/file.h"

namespace pvrc::link {
namespace {

// Permissions of a written output (the temporary file starts private).
constexpr mode_t kOutputMode = 0644;

}  // namespace

PendingOutput::PendingOutput(const TextString& target) : target_(target) {
  std::string name = std::string(target.narrow()) + ".XXXXXX";
  int fd = mkstemp(name.data());
  if (fd < 0) throw parv::file_exception(target);
  fchmod(fd, kOutputMode);
  ::close(fd);
  temp_ = TextString(name);
}

PendingOutput::~PendingOutput() {
  LastErrorGuard guard;
  if (!committed_) std::remove(temp_.narrow());
}

void PendingOutput::write(std::span<const uint8_t> bytes) {
  trinkle::file f;
  if (uint32_t e = f.open(temp_, trinkle::file::write_access, trinkle::file::creation::always))
    throw parv::file_exception(e, target_);
  if (!bytes.empty()) f.write(bytes.data(), bytes.size());
  f.close();
}

void PendingOutput::commit() {
  if (std::rename(temp_.narrow(), target_.narrow()) != 0) throw parv::file_exception(target_);
  committed_ = true;
}

}  // namespace pvrc::link
