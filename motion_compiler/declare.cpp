// motion_compiler module Declare (layer: library): ShowError and its sink.
#include "declare.h"

#include <mutex>
#include <utility>

#include "platform/diagnostics.h"

namespace motion_compiler {
namespace {

std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}
automation::MessageSink& Sink() {
  static automation::MessageSink sink;
  return sink;
}

// The library carries no file description in its version resource.
constexpr const char* kFileDescription = "";

}  // namespace

automation::MessageSink SetMessageSink(automation::MessageSink sink) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  return std::exchange(Sink(), std::move(sink));
}

void ShowError(const std::string& text, bool withFile, bool withError,
               const PendingError& pending) {
  std::string message;
  if (withFile) message += std::string("File:") + kFileDescription + ": ";
  message += text + "\r\n";
  if (withError)
    message += " Error: " + std::to_string(pending.Number) + "\r\n" + pending.Description + "\r\n";
  automation::MessageSink sink;
  {
    std::lock_guard<std::mutex> lock(SinkMutex());
    sink = Sink();
  }
  if (sink) {
    sink(message);
    return;
  }
  // Without a host's sink: through the hosts' one printer, each line of
  // the box as it is.
  std::string lines;
  for (char c : message)
    if (c != '\r') lines += c;
  platform::diag::EmitLines(lines);
}

}  // namespace motion_compiler
