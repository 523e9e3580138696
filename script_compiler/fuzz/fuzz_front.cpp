// script_compiler (fuzz target): the front end over one source file: the
// reader, preprocessor and lexer to the end of input, then the declaration
// parsers (typedef, prototype, property, variables) over the same text.
// Looks for crashes, reads outside the line buffer and hangs; the messages
// are not judged. Run by make test
// (scripts/fuzz.sh); the binary also replays files named on its command line.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/state.h"
#include "compiler/frontend.h"
#include "compiler/prototypes.h"
#include "compiler/scope.h"
#include "lex/lexer.h"
#include "lex/sourcereader.h"

namespace {

constexpr int kMaxTokens = 1 << 20;  // far beyond what a fuzz input holds

void declarations(pvrc::lex::Lexer& lx, pvrc::compiler::Scope& global) {
  using namespace pvrc::lex;
  using namespace pvrc::compiler;
  lx.next();
  for (int guard = 0; guard < kMaxTokens && lx.token.code != TokEof; ++guard) {
    bool external = lx.token.code == TokExternal || lx.token.code == TokExport;
    bool exported = lx.token.code == TokExport;
    if (external) lx.next();
    bool ok;
    switch (lx.token.code) {
      case TokTypedef:
        lx.next();
        ok = Typedefs::declare(lx, external);
        break;
      case TokPrototype:
        lx.next();
        ok = Prototypes::declare(lx, external, exported);
        break;
      case TokProperty:
        lx.next();
        ok = Prototypes::property(lx);
        break;
      default:
        ok = global.declarelist(lx, external, false);
        break;
    }
    if (!ok) return;
  }
}

void frontend(const std::string& path) {
  using namespace pvrc;
  for (int pass = 0; pass < 2; ++pass) {
    state().errors = 0;
    state().stop = false;
    state().endreported = false;
    state().settings.maxerrors = 0;
    compiler::FrontEnd::reset();
    if (!lex::SourceReader::open(path.c_str())) return;
    lex::Lexer lx;
    if (pass == 0) {
      for (int guard = 0; guard < kMaxTokens && lx.next() != lex::TokEof; ++guard) {
      }
    } else {
      compiler::Scope global(false);
      declarations(lx, global);
    }
    lex::SourceReader::close();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The source of this process, removed when the fuzzer exits (the name is
  // kept alive for the exit handler).
  static const std::string* const path = [] {
    auto* p = new std::string((std::filesystem::temp_directory_path() /
                               ("pvrc_front_fuzz_" + std::to_string(::getpid()) + ".rul"))
                                  .string());
    std::atexit([] { std::remove(path->c_str()); });
    return p;
  }();
  {
    std::ofstream out(*path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  frontend(*path);
  return 0;
}
