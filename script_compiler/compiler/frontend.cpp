// Script compiler (library), compiler layer: FrontEnd.
#include "compiler/frontend.h"

#include "compiler/emit.h"
#include "compiler/operand.h"
#include "compiler/prototypes.h"
#include "lex/lexer.h"
#include "lex/pool.h"
#include "lex/sourcereader.h"
#include "objfile/objwriter.h"

namespace pvrc::compiler::FrontEnd {

using lex::Pool;
using lex::Preprocessor;
using lex::SourceReader;
using lex::SymbolHash;

namespace {
void cleartables() {
  context().sparelocal = nullptr;  // a record of the pool cleared below
  SourceReader::reset();
  objfile::ActionFile::discard();
  Emit::reset();
  Prototypes::reset();
  Typedefs::reset();
  SymbolHash::reset();
  Pool::clear();
}
}  // namespace

void reset() {
  cleartables();
  Preprocessor::reapplyhost();
}

void shutdown() { cleartables(); }

}  // namespace pvrc::compiler::FrontEnd
