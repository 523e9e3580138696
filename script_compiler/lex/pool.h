// Script compiler (library), preprocessor and lexer layer: the front end's
// record pool. Every record of one compile (hash entries and their names,
// counted strings, symbols, type nodes) is made here and released together
// when the symbol tables are reset for the next compile. The records are
// counted against the private heap (base/heap.h): a compile that runs out of
// it ends with the fatal 8506.
// Includes the base layer's heap only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/heap.h"

namespace pvrc::lex {

// A record class whose destructor does nothing though the compiler cannot
// tell (a virtual destructor; members that all end trivially) names itself:
// `using PoolEndsTrivially = Datasym;`. The pool then keeps no destructor
// link for its records. A class derived from one names itself again, or its
// records are destroyed as every other's.
template <class T>
constexpr bool kEndsTrivially =
    std::is_trivially_destructible_v<T> ||
    requires { requires std::is_same_v<typename T::PoolEndsTrivially, T>; };

class Pool {
 public:
  // Makes a T owned by the pool; it lives until Pool::clear. Throws
  // Heap::Exhausted (8506 reported) when the heap cannot take it.
  template <class T, class... A>
  static T* make(A&&... args) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    charge(sizeof(T) + sizeof(void*));
    void* place = room(sizeof(T), alignof(T));
    T* p = new (place) T(std::forward<A>(args)...);
    if constexpr (!kEndsTrivially<T>) {
      try {
        remember(p, [](void* q) { static_cast<T*>(q)->~T(); });
      } catch (...) {
        p->~T();
        throw;
      }
    }
    return p;
  }
  // Makes a T again in the place of one the pool made whose holder is done
  // with it (a record that ends trivially): counted as a new record, so
  // that the heap's account is as if the pool had made it.
  template <class T, class... A>
  static T* remake(T* old, A&&... args) {
    static_assert(kEndsTrivially<T>);
    charge(sizeof(T) + sizeof(void*));
    return new (static_cast<void*>(old)) T(std::forward<A>(args)...);
  }
  // n zero-filled bytes owned by the pool.
  static uint8_t* bytes(std::size_t n);
  // Releases every record (newest first, so later records may refer to
  // earlier ones in their destructors).
  static void clear();

 private:
  // Records are placed one after the other in blocks (no allocation of
  // their own); those with a destructor are chained, newest first, by
  // links placed in the blocks as well.
  struct Destructor {
    Destructor* older;
    void* record;
    void (*destroy)(void*);
  };
  static void* room(std::size_t size, std::size_t align);
  static void remember(void* record, void (*destroy)(void*));
  static Destructor*& newest();
  // Runs the destructors of the records made since the last clear, newest
  // first (by clear, and at the end of the program for what is left).
  static void destroyRecords();
  static void charge(std::size_t bytes);
  static std::size_t& charged();
};

// Counted string: one length byte (0 to 255), the characters and a zero byte,
// as the lexer hands out string and "@" name values.
namespace Counted {
constexpr std::size_t kMaxLength = 255;  // the length is one byte
// Copies text (cut to 255 bytes) into a new counted string of the pool.
const uint8_t* make(const char* text, std::size_t length);
inline std::size_t length(const uint8_t* s) { return s ? s[0] : 0; }
inline const char* text(const uint8_t* s) { return s ? reinterpret_cast<const char*>(s + 1) : ""; }
}  // namespace Counted

}  // namespace pvrc::lex
