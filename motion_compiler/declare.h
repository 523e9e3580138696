// motion_compiler module Declare (layer: library): the one message box of
// the library (ShowError), the sink the host installs for it, and the
// registration ids the classes carry as documented constants (there is no
// class registration on this platform).
#pragma once

#include <string>
#include <string_view>

#include "motionexport.h"
#include "automation/messagesink.h"

namespace motion_compiler {

// The run-time error pending when ShowError is called.
struct PendingError {
  long Number = 0;
  std::string Description;
};

// Installs the sink that receives the text of every message box; returns the
// previous one. Without a sink the text goes through the hosts' one printer
// of diagnostics (its lines as they are; notes of a JSON or SARIF log).
MOTION_COMPILER_API automation::MessageSink SetMessageSink(automation::MessageSink sink);

// Builds the message ("File:" and the empty file description when withFile,
// the text, and the pending error when withError, each part ending in CR LF)
// and hands it to the sink.
MOTION_COMPILER_API void ShowError(const std::string& text, bool withFile, bool withError,
                                   const PendingError& pending = {});

// Registration ids of the type library "Compiler" (kept for reference only).
namespace ids {
inline constexpr std::string_view kLibraryName = "Compiler";
inline constexpr std::string_view kLibId = "0B4D7F8B-E4EF-11D1-A94F-00A02493FCD9";
struct ClassIds {
  std::string_view name, interfaceName, interfaceId, classId, eventsId;
};
inline constexpr ClassIds kClasses[] = {
    {"CCompiler", "_CCompiler", "EB02171E-F505-11D3-85C4-00A024B758C8",
     "38849FAB-4E3A-11D2-A29A-00A024B82715", "EB02171F-F505-11D3-85C4-00A024B758C8"},
    {"COneLine", "_COneLine", "EB021720-F505-11D3-85C4-00A024B758C8",
     "38849FAE-4E3A-11D2-A29A-00A024B82715", ""},
    {"CWorkCollection", "_CWorkCollection", "EB021721-F505-11D3-85C4-00A024B758C8",
     "38849FB0-4E3A-11D2-A29A-00A024B82715", ""},
    {"CParser", "_CParser", "EB021722-F505-11D3-85C4-00A024B758C8",
     "38849FB2-4E3A-11D2-A29A-00A024B82715", ""},
    {"CParseElement", "_CParseElement", "EB021723-F505-11D3-85C4-00A024B758C8",
     "38849FB4-4E3A-11D2-A29A-00A024B82715", ""},
    {"CCompileControl", "_CCompileControl", "EB021724-F505-11D3-85C4-00A024B758C8",
     "38849FB6-4E3A-11D2-A29A-00A024B82715", ""},
    {"CCheckControl", "_CCheckControl", "EB021725-F505-11D3-85C4-00A024B758C8",
     "38849FB8-4E3A-11D2-A29A-00A024B82715", ""},
    {"CCompileToText", "_CCompileToText", "EB021726-F505-11D3-85C4-00A024B758C8",
     "38849FBA-4E3A-11D2-A29A-00A024B82715", "EB021727-F505-11D3-85C4-00A024B758C8"},
    // CError is private: an interface id and no class id.
    {"CError", "_CError", "EB02171C-F505-11D3-85C4-00A024B758C8", "", ""},
};
}  // namespace ids

}  // namespace motion_compiler
