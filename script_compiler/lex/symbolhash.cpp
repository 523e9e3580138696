// Script compiler (library), preprocessor and lexer layer: SymbolHash, the
// name table with its 98 built-in records.
#include "lex/symbolhash.h"

#include <array>
#include <bit>
#include <cstring>

#include "base/heap.h"
#include "base/report.h"
#include "lex/pool.h"
#include "lex/sourcereader.h"
#include "lex/tokens.h"

namespace pvrc::lex {

namespace {

// Code words of the predefined names: a system variable (1, base type,
// extra type word) or a function (2, id, parameter count, packed kinds).
constexpr uint16_t kLastResult[] = {1, 9, 0};
// Codes 1, 9, 0 read as a variable, base type 9 and extra type word 0; kErr below differs from it
// only in that last word.
constexpr uint16_t kNothing[] = {1, 9, 0};
constexpr uint16_t kErr[] = {1, 9, 7};
constexpr uint16_t kUseDLL[] = {2, 57, 1, 2};
constexpr uint16_t kUnUseDLL[] = {2, 58, 1, 2};
constexpr uint16_t kStrLengthChars[] = {2, 40, 1, 2};
// Read by position: 2 for a function, 41 its id, 4 its parameter count and 11 the packed kinds.
constexpr uint16_t kStrSub[] = {2, 41, 4, 11};
constexpr uint16_t kStrFind[] = {2, 42, 2, 10};
constexpr uint16_t kStrCompare[] = {2, 43, 2, 10};
constexpr uint16_t kStrToNum[] = {2, 44, 2, 9};
constexpr uint16_t kNumToStr[] = {2, 45, 2, 3};
constexpr uint16_t kExecuteHandler[] = {2, 48, 1, 0};
// From here on the id word is 0, so the id alone does not tell these five functions apart;
// kHandler and kHandlerEx even hold the same four words.
constexpr uint16_t kSizeOf[] = {2, 0, 1, 3};
constexpr uint16_t kResize[] = {2, 0, 2, 3};
constexpr uint16_t kHandler[] = {2, 0, 2, 12};
constexpr uint16_t kHandlerEx[] = {2, 0, 2, 12};
constexpr uint16_t kBindVariable[] = {2, 0, 3, 63};

struct Builtin {
  const char* name;
  uint8_t token;
  // Null for a keyword form. A non-null pointer makes lookup() treat the name as one that must be
  // built before it is handed out.
  const uint16_t* codewords;
};

// ORDER BUILTIN: keyword forms, then the predefined names.
constexpr Builtin kBuiltinTable[] = {
    {"abort", TokAbort, nullptr},
    {"begin", TokBegin, nullptr},
    {"BINARY", TokBinary, nullptr},
    {"binary", TokBinary, nullptr},
    {"BOOL", TokBool, nullptr},
    {"byref", TokByref, nullptr},
    {"BYREF", TokByref, nullptr},
    {"BYVAL", TokByval, nullptr},
    {"byval", TokByval, nullptr},
    {"call", TokCall, nullptr},
    {"case", TokCase, nullptr},
    {"catch", TokCatch, nullptr},
    {"CHAR", TokChar, nullptr},
    {"char", TokChar, nullptr},
    {"declare", TokDeclare, nullptr},
    {"DECLARE", TokDeclare, nullptr},
    {"default", TokDefault, nullptr},
    {"downto", TokDownto, nullptr},
    {"else", TokElse, nullptr},
    {"elseif", TokElseif, nullptr},
    {"end", TokEnd, nullptr},
    {"endcatch", TokEndcatch, nullptr},
    {"endif", TokEndif, nullptr},
    {"endfor", TokEndfor, nullptr},
    {"endprogram", TokEndprogram, nullptr},
    {"endswitch", TokEndswitch, nullptr},
    {"endwhile", TokEndwhile, nullptr},
    {"Exit", TokExit, nullptr},
    {"exit", TokExit, nullptr},
    {"EXTERNAL", TokExternal, nullptr},
    {"external", TokExternal, nullptr},
    {"EXPORT", TokExport, nullptr},
    {"export", TokExport, nullptr},
    {"for", TokFor, nullptr},
    {"function", TokFunction, nullptr},
    {"get", TokGet, nullptr},
    {"goto", TokGoto, nullptr},
    {"HWND", TokHwnd, nullptr},
    {"if", TokIf, nullptr},
    {"int", TokInt, nullptr},
    {"INT", TokInt, nullptr},
    {"OBJECT", TokObject, nullptr},
    {"object", TokObject, nullptr},
    {"LONG", TokLong, nullptr},
    {"long", TokLong, nullptr},
    {"NUMBER", TokNumberType, nullptr},
    {"number", TokNumberType, nullptr},
    {"PSZ", TokPointer, nullptr},
    {"LIST", TokPointer, nullptr},
    {"LPSTR", TokPointer, nullptr},
    {"pointer", TokPointer, nullptr},
    {"POINTER", TokPointer, nullptr},
    {"program", TokProgram, nullptr},
    {"property", TokProperty, nullptr},
    {"prototype", TokPrototype, nullptr},
    {"put", TokPut, nullptr},
    {"repeat", TokRepeat, nullptr},
    {"return", TokReturn, nullptr},
    {"set", TokSet, nullptr},
    {"short", TokShort, nullptr},
    {"SHORT", TokShort, nullptr},
    {"step", TokStep, nullptr},
    {"STRING", TokStringType, nullptr},
    {"string", TokStringType, nullptr},
    {"switch", TokSwitch, nullptr},
    {"then", TokThen, nullptr},
    {"to", TokTo, nullptr},
    {"try", TokTry, nullptr},
    {"typedef", TokTypedef, nullptr},
    {"until", TokUntil, nullptr},
    {"while", TokWhile, nullptr},
    {"VOID", TokVoid, nullptr},
    {"void", TokVoid, nullptr},
    {"variant", TokVariant, nullptr},
    {"VARIANT", TokVariant, nullptr},
    {"stdcall", TokStdcall, nullptr},
    {"STDCALL", TokStdcall, nullptr},
    {"CDECL", TokCdecl, nullptr},
    {"cdecl", TokCdecl, nullptr},
    {"wstring", TokWstring, nullptr},
    {"WSTRING", TokWstring, nullptr},
    {"LAST_RESULT", TokNumber, kLastResult},
    {"NOTHING", TokNumber, kNothing},
    {"Err", TokNumber, kErr},
    {"UseDLL", TokNumber, kUseDLL},
    {"UnUseDLL", TokNumber, kUnUseDLL},
    {"StrLengthChars", TokNumber, kStrLengthChars},
    {"StrSub", TokNumber, kStrSub},
    {"StrFind", TokNumber, kStrFind},
    {"StrCompare", TokNumber, kStrCompare},
    {"StrToNum", TokNumber, kStrToNum},
    {"NumToStr", TokNumber, kNumToStr},
    {"ExecuteHandler", TokNumber, kExecuteHandler},
    {"Handler", TokNumber, kHandler},
    {"HandlerEx", TokNumber, kHandlerEx},
    {"SizeOf", TokNumber, kSizeOf},
    {"Resize", TokNumber, kResize},
    {"BindVariable", TokNumber, kBindVariable},
};
// reset() walks this table and the builtins array with one index, so the two sizes must agree.
static_assert(std::size(kBuiltinTable) == SymbolHash::kBuiltins);

struct Table {
  // The buckets point straight at these records, so they must stay at fixed addresses; run-time
  // entries live in the pool instead.
  std::array<HashEntry, SymbolHash::kBuiltins> builtins{};
  std::size_t runtime = 0;
  bool ready = false;
  // reset() leaves both hooks in place, so they need not be installed again for the next compile.
  PredefinedBuilder builder = nullptr;
  MacroMaker macromaker = nullptr;
};

// Made before the program starts: no guard on each lookup.
constinit Table g_table{};

Table& table() { return g_table; }

// bucketof() counts the trailing zeros of kBuckets to find how many top bits to keep: 1024 gives
// 10 bits, so a shift by 22 and buckets 0 to 1023. A size such as 1000 has three trailing zeros
// and would use just 8 buckets.
static_assert((SymbolHash::kBuckets & (SymbolHash::kBuckets - 1)) == 0);

}  // namespace

// Adds an entry whose name, key and length are set.
void SymbolHash::insert(HashEntry* e) {
  // No check for duplicates is made here: lookup() inserts only after find() has missed. The new
  // entry goes to the head of its chain.
  std::size_t b = bucketof(e->hash);
  e->next = buckets_[b];
  buckets_[b] = e;
}

namespace {

// This layer's tables back to the built-in records alone (the compiler's
// reset does the same and more before each compile).
void droptables() {
  SourceReader::reset();
  // Must come before the pool is cleared: until then the buckets still link run-time entries whose
  // records and names lie in the pool.
  SymbolHash::reset();
  Pool::clear();
}

// Before the first reset() all buckets are null, so a search that skipped this call would miss
// even the keywords.
Table& ready() {
  Table& t = table();
  if (!t.ready) {
    SymbolHash::reset();
    // The tables never outlive the compiler they belong to.
    Heap::atdestroy(&droptables);
  }
  return t;
}

}  // namespace

NameKey SymbolHash::key(const char* name, std::size_t length) {
  // Starting from the length keeps the zero padding of the last word from making names of
  // different lengths look alike.
  uint64_t h = length;
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) h = (h ^ word(name + i)) * kKeyFactor;
  if (i < length) {
    uint64_t last = 0;
    // Builds the value that word() would load, without reading past the name: "if" gives 0x69 |
    // 0x66 << 8 = 0x6669. The unsigned char cast stops bytes from 0x80 up from spreading their
    // sign bit. The result must stay equal to that of wordkey(), or names keyed by the lexer would
    // not be found.
    for (std::size_t k = 0; i + k < length; ++k)
      last |= uint64_t{static_cast<unsigned char>(name[i + k])} << (8 * k);
    h = (h ^ last) * kKeyFactor;
  }
  return NameKey{static_cast<uint32_t>(h >> 32)};
}

void SymbolHash::reset() {
  Table& t = table();
  // The old chains go first, since the records linked in them are overwritten and inserted afresh
  // below.
  buckets_.fill(nullptr);
  for (std::size_t i = 0; i < kBuiltins; ++i) {
    HashEntry& e = t.builtins[i];
    // Clears the symbol, the DLL mark and the chain link left from an earlier compile.
    e = HashEntry{};
    e.name = kBuiltinTable[i].name;
    e.length = static_cast<uint32_t>(std::strlen(e.name));
    e.hash = key(e.name, e.length).value;
    e.isstatic = 1;
    e.token = kBuiltinTable[i].token;
    e.codewords = kBuiltinTable[i].codewords;
    // Comes after the hash is set, because insert() picks the bucket from it.
    insert(&e);
  }
  t.runtime = 0;
  t.ready = true;
}

// While no builder is installed, lookup() returns null for a predefined name not yet built.
void SymbolHash::setpredefinedbuilder(PredefinedBuilder builder) { table().builder = builder; }

void SymbolHash::setmacromaker(MacroMaker maker) { table().macromaker = maker; }

HashEntry* SymbolHash::find(const char* name) {
  if (!name || !*name) return nullptr;
  std::size_t length = std::strlen(name);
  return find(name, length, key(name, length));
}

HashEntry* SymbolHash::find(const char* name, std::size_t length, NameKey key) {
  if (length == 0) return nullptr;
  ready();
  // The length test is needed as well as a filter: samebytes() takes one length for both names.
  // Bytes are compared exactly, so "int" and "INT" are separate entries.
  for (HashEntry* e = buckets_[bucketof(key.value)]; e; e = e->next)
    if (e->hash == key.value && e->length == length && samebytes(e->name, name, length)) return e;
  return nullptr;
}

HashEntry* SymbolHash::lookup(const char* name, DeclarationScope* scope) {
  if (!name || !*name) return nullptr;
  std::size_t length = std::strlen(name);
  return lookup(name, length, key(name, length), scope);
}

HashEntry* SymbolHash::lookup(const char* name, std::size_t length, NameKey key,
                              DeclarationScope* scope) {
  if (length == 0) return nullptr;
  Table& t = ready();
  HashEntry* e = find(name, length, key);
  if (!e) {
    std::size_t n = length;
    // The entry keeps its name pointer, while the caller's name may lie in the line buffer, which
    // the next line overwrites; hence a copy in the pool.
    char* copy = reinterpret_cast<char*>(Pool::bytes(n + 1));
    std::memcpy(copy, name, n);
    e = Pool::make<HashEntry>();
    e->name = copy;
    e->hash = key.value;
    e->length = static_cast<uint32_t>(n);
    insert(e);
    ++t.runtime;
    return e;
  }
  // The builder moves the token on from TokNumber, so a name whose symbol is later unlinked is not
  // built again. lookupinline() makes the same test and must change along with this one.
  if (e->codewords && e->token == TokNumber && !e->symbol) {
    // A predefined name in its first state: built on its first lookup.
    if (!t.builder || !t.builder(*e, scope)) return nullptr;
  }
  return e;
}

void SymbolHash::bindmacro(HashEntry* entry, const char* text) {
  MacroMaker maker = table().macromaker;
  if (!maker) {
    Report::internal("macro record");
    return;
  }
  // If the maker returns null, bind() leaves the entry as it was.
  bind(entry, maker(text));
}

void SymbolHash::bind(HashEntry* entry, Binding* sym) {
  if (!entry || !sym) return;
  // Bindings of a name form a stack: with A bound, binding B makes B current and A hidden. The
  // link is taken before entry->symbol changes. sym must not already be the current symbol, or it
  // would hide itself and lose the binding below.
  sym->sethidden(entry->symbol);
  sym->entry = entry;
  entry->symbol = sym;
}

void SymbolHash::unlink(HashEntry* entry, bool /*deleteflag*/) {
  if (!entry || !entry->symbol) return;
  Binding* old = entry->symbol;
  // Pops one level: with B over A, A becomes current again, and with nothing hidden the symbol
  // becomes null. The hidden link is read before it is cleared; the entry itself stays in the
  // table.
  entry->symbol = old->hiddenbinding();
  old->sethidden(nullptr);
}

}  // namespace pvrc::lex
