// logic_compiler (library): load and unload of the library: the string
// provider in the class library's chain, the host-services object, the
// language module and the instruction database.
#include "base/ebin_library.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/ebin_language.h"
#include "platform/modulepath.h"
#include "com/tolvhostservices.h"
#include "mfc/afx.h"
#include "sorn/instructionset.h"

namespace logic_compiler {
namespace {

ITolvHostServices* g_hostServices = nullptr;
int g_providerHandle = 0;

}  // namespace

const char* LibraryPath() {
  static std::string path;
  if (const char* dir = std::getenv("PLC_DATA_DIR"); dir && *dir) {
    path = std::string(dir) + "/liblogic_compiler.so";
    return path.c_str();
  }
  path = platform::ModulePath(reinterpret_cast<const void*>(&LibraryPath));
  // The language module lies beside the library; a host that carries the
  // library's code (or an installation) keeps it in the data folder.
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  if (::access((folder + "/compiler.ENU").c_str(), R_OK) != 0)
    path = sorn::DataDirectory() + "/liblogic_compiler.so";
  return path.c_str();
}

namespace {

void MakeHostServices() {
  void* out = nullptr;
  CoCreateInstance(CLSID_TolvHostServices, nullptr, CLSCTX_INPROC_SERVER, IID_ITolvHostServices,
                   &out);
  g_hostServices = static_cast<ITolvHostServices*>(out);
}

void ReleaseHostServices() {
  if (g_hostServices) {
    g_hostServices->Release();
    g_hostServices = nullptr;
  }
}

}  // namespace

int ProcessAttach(const char* libraryPath) {
  // Registration in the host's class library: our string provider joins
  // the resource chain (the stand-in's registration cannot fail).
  if (!g_providerHandle) {
    g_providerHandle = mfc::AddStringProvider([](UINT id, std::string& text) {
      LanguageModule* module = CurrentLanguageModule();
      return module && module->Lookup(id, text);
    });
  }
  com::RegisterDefaultTolvHostServices();
  if (!g_hostServices) MakeHostServices();
  // The instruction database is loaded by its first lookup, not here: a
  // run that asks for no instruction (--version, --help, a usage error)
  // does not read it.
  if (!CurrentLanguageModule()) {
    LanguageModule* module = OpenLanguageModule(libraryPath, "compiler", "Logic Compiler", 1);
    if (module) SetCurrentLanguageModule(module);
  }
  return 1;
}

int ProcessDetach() {
  SetCurrentLanguageModule(nullptr);
  if (g_providerHandle) {
    mfc::RemoveStringProvider(g_providerHandle);
    g_providerHandle = 0;
  }
  ReleaseHostServices();
  return 1;
}

void RenewHostServices() {
  ReleaseHostServices();
  com::RegisterDefaultTolvHostServices();
  MakeHostServices();
}

ITolvHostServices* HostServices() { return g_hostServices; }

namespace {
// The shared library's entry point pair.
__attribute__((constructor)) void LibraryLoad() { ProcessAttach(LibraryPath()); }
__attribute__((destructor)) void LibraryUnload() { ProcessDetach(); }
}  // namespace

}  // namespace logic_compiler
