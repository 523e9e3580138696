// Script compiler (library), preprocessor and lexer layer: FrontEnd, the
// reset that every compile starts with.
#include "compiler/prototypes.h"
#include "lex/lexer.h"
#include "lex/pool.h"
#include "lex/sourcereader.h"
#include "objfile/objwriter.h"

namespace pvrc::lex {

namespace {
void cleartables() {
  SourceReader::reset();
  objfile::ActionFile::discard();
  compiler::Prototypes::reset();
  compiler::Typedefs::reset();
  SymbolHash::reset();
  Pool::clear();
}
}  // namespace

void FrontEnd::reset() {
  cleartables();
  Preprocessor::reapplyhost();
}

void FrontEnd::shutdown() { cleartables(); }

}  // namespace pvrc::lex
