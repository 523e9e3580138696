// Script compiler (library), preprocessor and lexer layer: SymbolHash, the
// compiler's one name table. It holds the keywords, the predefined names,
// macros and every declared name; records are bound to and unbound from its
// entries. Includes nothing of the project: what it holds are Bindings, the
// part of a record that this layer sees, which the compiler's symbols
// (compiler/symbol.h) extend.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lex/tokens.h"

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

// A name's key in the table (SymbolHash::key), a type of its own so that
// no other hash of the name is taken for it.
struct NameKey {
  uint32_t value = 0;
  bool operator==(const NameKey&) const = default;
};

struct HashEntry {
  HashEntry* next = nullptr;
  const char* name = nullptr;
  // The name's key (SymbolHash::key) and length, compared before its
  // characters.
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

struct SymbolHashTestAccess;

class SymbolHash {
 public:
  static constexpr std::size_t kBuckets = 1024;  // a power of two
  static constexpr std::size_t kBuiltins = 98;   // keyword forms and predefined names
  static constexpr std::size_t kPredefined = 17;
  static constexpr std::size_t kMaxName = 63;  // characters kept of a name

  // The key the table files a name under (the buckets' choice is this
  // table's own): the name's bytes eight at a time, little-endian, the last
  // word zero-padded, each mixed in by a multiplication; the top bits carry
  // a difference in any byte. key() reads the name byte by byte past its
  // last whole word; wordkey() reads whole words there, so the bytes up to
  // the next multiple of eight must be readable (those past length do not
  // count): the lexer's names in its line buffer.
  static NameKey key(const char* name, std::size_t length);
  static NameKey wordkey(const char* name, std::size_t length) {
    uint64_t h = length;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) h = (h ^ word(name + i)) * kKeyFactor;
    if (i < length)
      h = (h ^ (word(name + i) & (~uint64_t{0} >> (64 - 8 * (length - i))))) * kKeyFactor;
    return NameKey{static_cast<uint32_t>(h >> 32)};
  }
  // The entry of the name, added (token 1, no symbol) when new. A
  // predefined name still in its initial state is built first. Null for an
  // empty name or when building fails.
  static HashEntry* lookup(const char* name, DeclarationScope* scope = nullptr);
  // The entry of the name, or null; adds nothing and builds nothing.
  static HashEntry* find(const char* name);
  // The same for a name whose length and key the caller has already (the
  // lexer, which keys a name where it reads it); name[length] is zero.
  static HashEntry* lookup(const char* name, std::size_t length, NameKey key,
                           DeclarationScope* scope = nullptr);
  static HashEntry* find(const char* name, std::size_t length, NameKey key);
  // Inline, for the lexer: lookup() of a name found in the table that needs
  // no building; anything else goes to lookup().
  static HashEntry* lookupinline(const char* name, std::size_t length, NameKey key) {
    for (HashEntry* e = buckets_[bucketof(key.value)]; e; e = e->next) {
      if (e->hash == key.value && e->length == length && samebytes(e->name, name, length)) {
        if (e->codewords && e->token == TokNumber && !e->symbol) break;  // not built yet
        return e;
      }
    }
    return lookup(name, length, key);
  }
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

 private:
  friend struct SymbolHashTestAccess;
  static constexpr uint64_t kKeyFactor = 0x9E3779B97F4A7C15u;
  // Made before the program starts; empty until the first use fills it.
  static std::array<HashEntry*, kBuckets> buckets_;
  // Adds an entry whose name, key and length are set.
  static void insert(HashEntry* e);
  // The bucket of a key: its top bits, where every byte of the name counts.
  static std::size_t bucketof(uint32_t key) { return key >> (32 - std::countr_zero(kBuckets)); }
  // Names are short: compared a word at a time, the last word overlapping
  // the one before, so that no byte past either name is read.
  static bool samebytes(const char* a, const char* b, std::size_t n) {
    if (n >= 8) {
      for (std::size_t i = 0; i + 8 < n; i += 8)
        if (load<uint64_t>(a + i) != load<uint64_t>(b + i)) return false;
      return load<uint64_t>(a + n - 8) == load<uint64_t>(b + n - 8);
    }
    if (n >= 4)
      return load<uint32_t>(a) == load<uint32_t>(b) &&
             load<uint32_t>(a + n - 4) == load<uint32_t>(b + n - 4);
    return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
  }
  template <class T>
  static T load(const char* p) {
    T w;
    std::memcpy(&w, p, sizeof w);
    return w;
  }
  static uint64_t word(const char* p) {
    auto w = load<uint64_t>(p);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
  }
};

inline constinit std::array<HashEntry*, SymbolHash::kBuckets> SymbolHash::buckets_{};

}  // namespace pvrc::lex
