// Script compiler (library), compiler layer: FrontEnd, the reset that every
// compile starts with. It is declared by the lexer layer (lex/lexer.h), whose
// symbol hash hands FrontEnd::shutdown to the heap, and defined here, where
// the tables of every front-end layer are in reach.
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
