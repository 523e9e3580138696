// Script compiler (library), preprocessor and lexer layer: SymbolHash, the
// compiler's one name table. It holds the keywords, the predefined names,
// macros and every declared name; records are bound to and unbound from its
// entries. Includes nothing of the project: what it holds are Bindings, the
// part of a record that this layer sees, which the compiler's symbols
// (compiler/symbol.h) extend.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pvrc::lex {

struct HashEntry;

// A record bound to a name: its kind (the low three bits of its flags), the
// binding it hides and, for a macro, its text. The preprocessor tests and
// expands macros through it; the compiler's Symbol is its one class.
class Binding {
 public:
  static constexpr uint16_t kMacro = 7;  // the kind of a macro

  explicit Binding(uint16_t flags) : flags(flags) {}
  virtual ~Binding() = default;
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;

  uint16_t kind() const { return flags & 7; }
  bool ismacro() const { return kind() == kMacro; }
  // A macro's replacement text (other records answer as they please; the
  // preprocessor asks macros only).
  virtual const char* text() const { return nullptr; }

  Binding* hiddenbinding() const { return hidden_; }
  void sethidden(Binding* b) { hidden_ = b; }

  HashEntry* entry = nullptr;  // its name
  uint16_t flags = 0;

 private:
  Binding* hidden_ = nullptr;  // what binding this record hid
};

// The scope a predefined variable is declared in, as the name table hands
// it through to the builder of predefined names (compiler::Scope is one).
class DeclarationScope {};

struct HashEntry {
  HashEntry* next = nullptr;
  const char* name = nullptr;
  // The name's hash and length, compared before its characters.
  uint32_t hash = 0;
  uint32_t length = 0;
  uint8_t isstatic = 0;  // 1 for the built-in records
  uint8_t token = 1;     // token code delivered for the name
  Binding* symbol = nullptr;
  // Predefined names (token 2 until built): the code words describing them.
  const uint16_t* codewords = nullptr;
  // Set once a DLL prototype names this identifier as its DLL.
  bool dllmark = false;
};

// Builds the symbol of a predefined name from its code words, sets the
// entry's token to 1 and binds the symbol. Returns false when it cannot.
using PredefinedBuilder = bool (*)(HashEntry& entry, DeclarationScope* scope);
// Makes the record of a macro with its text (in the front end's pool).
using MacroMaker = Binding* (*)(const char* text);

class SymbolHash {
 public:
  static constexpr std::size_t kBuckets = 1024;  // a power of two
  static constexpr std::size_t kBuiltins = 98;  // keyword forms and predefined names
  static constexpr std::size_t kPredefined = 17;
  static constexpr std::size_t kMaxName = 63;  // characters kept of a name

  static uint32_t hash(const char* name);
  // The hash of a name one byte longer (the hash of "" is 0).
  static uint32_t hashstep(uint32_t h, char byte) {
    // Bytes above 0x7F count as negative, as a signed char would.
    h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(byte)));
    uint32_t g = h & 0xF0000000u;
    if (g != 0) {
      h ^= g >> 24;
      h &= ~g;
    }
    return h;
  }
  // The entry of the name, added (token 1, no symbol) when new. A
  // predefined name still in its initial state is built first. Null for an
  // empty name or when building fails.
  static HashEntry* lookup(const char* name, DeclarationScope* scope = nullptr);
  // The entry of the name, or null; adds nothing and builds nothing.
  static HashEntry* find(const char* name);
  // The same for a name whose length and hash the caller has already (the
  // lexer, which hashes a name while it reads it); name[length] is zero.
  static HashEntry* lookup(const char* name, std::size_t length, uint32_t hash,
                           DeclarationScope* scope = nullptr);
  static HashEntry* find(const char* name, std::size_t length, uint32_t hash);
  // Binds sym to the entry, remembering the symbol it hides.
  static void bind(HashEntry* entry, Binding* sym);
  // Binds a new macro record with text to the entry (made by the maker the
  // compiler installs).
  static void bindmacro(HashEntry* entry, const char* text);
  // Restores the symbol that the entry's symbol had hidden. The removed
  // record itself belongs to the front end's pool, so deleting is a no-op.
  static void unlink(HashEntry* entry, bool deleteflag);

  // Back to the built-in records alone: every run-time entry is dropped and
  // every built-in record returns to its first state. Records of the pool
  // must be released by the caller afterwards (FrontEnd::reset does both).
  static void reset();
  static void setpredefinedbuilder(PredefinedBuilder builder);
  static void setmacromaker(MacroMaker maker);
  // Number of entries in the table (built-in and run-time).
  static std::size_t size();
  // The built-in records, in table order (for tests and the builder).
  static HashEntry* builtin(std::size_t i);
};

}  // namespace pvrc::lex
