// Class-library subset (platform stand-in): string-resource chain and
// message boxes.
#include "mfc/afxres.h"

#include "platform/diagnostics.h"

#include <utility>

namespace mfc {
namespace {

struct ProviderEntry {
  int handle;
  StringProvider provider;
};

// Never destroyed: libraries leave the chain from their unload functions,
// which may run after static destructors.
std::vector<ProviderEntry>& Providers() {
  static auto* providers = new std::vector<ProviderEntry>();
  return *providers;
}

// Through the hosts' one printer: the lines as they are in the text form,
// each a note of a JSON or SARIF log.
int DefaultSink(const std::string& text, const std::string& caption, UINT /*flags*/) {
  platform::diag::EmitLines("[" + caption + "] " + text);
  return IDOK;
}

MessageSink& Sink() {
  static auto* sink = new MessageSink(DefaultSink);  // never destroyed, as above
  return *sink;
}

int Show(const char* text, const char* caption, UINT flags) {
  return Sink()(text ? text : "", caption ? caption : "", flags);
}

}  // namespace

int AddStringProvider(StringProvider provider) {
  static int next = 1;
  Providers().push_back({next, std::move(provider)});
  return next++;
}

void RemoveStringProvider(int handle) {
  auto& p = Providers();
  for (auto it = p.begin(); it != p.end(); ++it) {
    if (it->handle == handle) {
      p.erase(it);
      return;
    }
  }
}

bool LookupString(UINT id, std::string& text) {
  for (const auto& e : Providers()) {
    if (e.provider && e.provider(id, text)) return true;
  }
  text.clear();
  return false;
}

MessageSink SetMessageSink(MessageSink sink) {
  MessageSink previous = std::move(Sink());
  Sink() = sink ? std::move(sink) : MessageSink(DefaultSink);
  return previous;
}

MessageRecorder::MessageRecorder() {
  previous_ =
      SetMessageSink([this](const std::string& text, const std::string& caption, UINT flags) {
        messages_.push_back({text, caption, flags});
        return IDOK;
      });
}

MessageRecorder::~MessageRecorder() { SetMessageSink(std::move(previous_)); }

}  // namespace mfc

int AfxMessageBox(const char* text, UINT type, UINT /*helpId*/) {
  return mfc::Show(text, "Logic Compiler", type);
}

int AfxMessageBox(UINT id, UINT type, UINT helpId) {
  std::string text;
  mfc::LookupString(id, text);
  return AfxMessageBox(text.c_str(), type, helpId);
}

int MessageBoxA(void* /*owner*/, const char* text, const char* caption, UINT type) {
  return mfc::Show(text, caption, type);
}
