// Class-library subset (platform stand-in): the string-resource chain and the
// message box. A library puts its string provider into the chain while it is
// loaded (what extension-module registration does on the platform); a
// message box goes to an injectable sink, by default the hosts' one printer
// of diagnostics (its text form: standard error), recordable in
// tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mfc/afxstr.h"

namespace mfc {

// A string-resource provider: fills text and returns true when it knows id.
using StringProvider = std::function<bool(UINT id, std::string& text)>;

// Adds a provider to the end of the chain; returns a handle for removal.
int AddStringProvider(StringProvider provider);
void RemoveStringProvider(int handle);
// Looks an id up in the chain, first provider first.
bool LookupString(UINT id, std::string& text);

// Message sink: (text, caption, flags) -> the button pressed (IDOK = 1).
using MessageSink =
    std::function<int(const std::string& text, const std::string& caption, UINT flags)>;
// Replaces the sink; a null sink restores the default (the printer). Returns the
// previous sink.
MessageSink SetMessageSink(MessageSink sink);

// One message box as shown.
struct RecordedMessage {
  std::string text;
  std::string caption;
  UINT flags = 0;
};

// Records every message box while it lives (and shows nothing).
class MessageRecorder {
 public:
  MessageRecorder();
  ~MessageRecorder();
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;
  const std::vector<RecordedMessage>& messages() const { return messages_; }
  void clear() { messages_.clear(); }

 private:
  std::vector<RecordedMessage> messages_;
  MessageSink previous_;
};

}  // namespace mfc

inline constexpr int IDOK = 1;

// The class library's message box (caption: the application name).
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
// The message box for a string resource of the chain (empty when unknown).
int AfxMessageBox(UINT id, UINT type = MB_OK, UINT helpId = 0);
// The system message box without owner.
int MessageBoxA(void* owner, const char* text, const char* caption, UINT type);
