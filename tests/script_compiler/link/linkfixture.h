// script_compiler tests: the linker's fixture. ObjectBuilder lays out object
// files byte for byte as the object format states (header, code blocks,
// variable, extern, prototype, typedef and fix-up tables, debug section,
// block table, checksum); PvxReader reads a descrambled linked file back;
// LinkTest gives each test a fresh compiler, a directory and helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../api/fixture.h"
#include "link/scrambler.h"
#include "objfile/objwriter.h"

namespace pvrc::link {

// Exposes the scrambler's running position, which counts the bytes scrambled so far and is not
// reduced to the cycle of 251: after the 768 bytes of the piecewise test it reads 768.
struct OutputScramblerTestAccess {
  static uint32_t position(const OutputScrambler& s) { return s.position_; }
};

}  // namespace pvrc::link

namespace pvrc::testing {

namespace fs = std::filesystem;

// Undoes the scrambling of a linked file, from its rule: the byte b at
// position p (from the file's start) is stored as rotl3((b + p mod 251) mod
// 256) xor 0xA5. `from` is the position of bytes[0].
inline void descramble(uint8_t* bytes, size_t n, size_t from = 0) {
  // The three steps of the rule are undone in reverse order: xor, rotate right by 3, subtract the
  // position. Byte 0x61 at position 0 is stored as 0x0B xor 0xA5 = 0xAE; here 0xAE gives 0x0B
  // again, and rotating that gives 0x61.
  for (size_t i = 0; i < n; ++i) {
    const auto v = static_cast<uint8_t>(bytes[i] ^ 0xA5);
    const auto rotated = static_cast<uint8_t>((v >> 3) | (v << 5));
    // The subtraction may wrap below zero in size_t, which does no harm because the cast keeps the
    // result modulo 256: 2 at position 5 gives 253.
    bytes[i] = static_cast<uint8_t>(rotated - (from + i) % 251);
  }
}

// A growing little-endian buffer. The u and name methods append, while at16 and at32 overwrite
// bytes that exist already, so a header can be laid down as zeros and its offsets filled in once
// the tables' places are known.
class Bytes {
 public:
  void u8(uint32_t v) { b.push_back(static_cast<char>(v)); }
  void u16(uint32_t v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  }
  void u32(uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  // The length must fit in one byte: a name over 255 bytes would be stored whole under a length
  // taken modulo 256.
  void name8(const std::string& s) {  // u8 length, u8 0, bytes
    u8(static_cast<uint32_t>(s.size()));
    u8(0);
    b += s;
  }
  void name16(const std::string& s) {  // u16 length, bytes
    u16(static_cast<uint32_t>(s.size()));
    b += s;
  }
  // Never grows the buffer, so at + 1 must lie below size().
  void at16(size_t at, uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  }
  void at32(size_t at, uint32_t v) {
    at16(at, v & 0xFFFF);
    at16(at + 2, v >> 16);
  }
  size_t size() const { return b.size(); }
  std::string b;
};

// Tests fill the members directly or through the helpers, then call build(), which changes nothing
// in the builder and can be called again. Prototype and block numbers are simply positions in
// protos and blocks, so the order of the calls fixes them.
struct ObjectBuilder {
  struct Proto {
    // build() looks at two bits: 0x01 selects the DLL record layout, and 0x04 cuts the record down
    // to this one byte. The tests use 0x02 for a script function and 0x0A for an exported one.
    uint8_t flags = 0x02;
    uint8_t ret = 8;
    std::string dll;   // DLL functions only
    std::string name;  // external script functions and DLL functions
    // The function's first block in this object; 0xFFFF marks one with no block here, which the
    // linker has to find by name in another module.
    uint16_t number = 0xFFFF;
    std::vector<uint16_t> params;
  };
  struct Field {
    uint8_t code;
    int16_t size;
    std::string name;
  };
  struct Typedef {
    std::string name;
    std::vector<Field> fields;
  };
  struct Extern {
    uint8_t cls;  // 1 variant, 2 string, 3 number
    uint16_t index;
    std::string name;
  };
  struct Fixup {
    uint8_t kind;
    uint32_t offset;  // absolute, filled at build
  };
  struct Block {
    uint16_t actions = 0;
    std::string body;
    // Offsets count from the start of body, which leaves out the two-byte action count that
    // build() writes before it.
    std::vector<std::pair<uint8_t, size_t>> fixups;  // kind, offset in body
  };
  struct Debug {
    std::vector<std::string> files;
    std::vector<std::string> numbers, strings, variants;
    struct Function {
      std::string name;
      std::vector<std::string> numbers, strings, variants;
      std::vector<std::array<uint32_t, 3>> lines;  // file, line, action
    };
    std::vector<Function> functions;
  };

  std::vector<Proto> protos;
  std::vector<Typedef> typedefs;
  uint16_t numbers = 0;
  std::vector<std::pair<uint16_t, uint16_t>> variants;  // type, extra
  uint16_t strings = 0;
  std::vector<std::pair<uint16_t, uint16_t>> sizes;     // string index, size
  std::vector<Extern> externs;
  std::vector<Block> blocks;
  std::vector<Fixup> extrafixups;  // raw entries for corruption tests
  bool withdebug = false;
  Debug debug;
  // When false, both the checksum and its flag stay zero in the header.
  bool checksum = true;

  // Adds a script function: external functions carry their name.
  uint16_t function(const std::string& name, uint8_t flags = 0x02, uint16_t first = 0xFFFF) {
    // The block number may be given before that block is opened, since nothing is checked here.
    // The returned index is what call() takes.
    Proto p;
    p.flags = flags;
    p.name = name;
    p.number = first;
    protos.push_back(p);
    return static_cast<uint16_t>(protos.size() - 1);
  }
  uint16_t dllfunction(const std::string& dll, const std::string& name) {
    Proto p;
    p.flags = 0x01;
    p.dll = dll;
    p.name = name;
    protos.push_back(p);
    return static_cast<uint16_t>(protos.size() - 1);
  }
  // Opens a new block; returns its number.
  uint16_t block() {
    blocks.emplace_back();
    return static_cast<uint16_t>(blocks.size() - 1);
  }
  // A call action (opcode 32) of prototype index proto, no operands.
  void call(uint16_t proto) {
    // Needs an earlier block(): back() on an empty vector is undefined. The same holds for
    // usevar() and literal().
    Block& b = blocks.back();
    Bytes a;
    a.u16(32);
    // Kind 0 marks a prototype index. The 2 skips the opcode, so that the fix-up points at the
    // index the linker must renumber.
    b.fixups.push_back({0, b.body.size() + 2});
    a.u16(proto);
    a.u16(0);
    b.body += a.b;
    ++b.actions;
  }
  // An action (opcode 6) with one variable operand of a global.
  void usevar(uint8_t kind, uint16_t index) {
    // Indexed by fix-up kind, which uses the numbering of Extern::cls: 1 variant, 2 string, 3
    // number. Slot 0 only fills the place of the prototype kind, which is no variable.
    static const uint8_t tags[] = {0, 8, 4, 5};
    Block& b = blocks.back();
    Bytes a;
    a.u16(6);
    a.u16(1);
    a.u8(tags[kind]);
    // Must come before the index is appended: a then holds 5 bytes (opcode, operand count, tag),
    // so after one 6-byte call in the block the fix-up lands at 11.
    b.fixups.push_back({kind, b.body.size() + a.size()});
    a.u16(index);
    b.body += a.b;
    ++b.actions;
  }
  // An action with a number literal operand (no fix-up).
  void literal(int32_t value) {
    // The action takes 9 bytes with the value in its last 4. In a block holding just this action
    // the value is at block offset 7, past the 2-byte action count, which is where the tests read
    // it.
    Block& b = blocks.back();
    Bytes a;
    a.u16(1);
    a.u16(1);
    a.u8(7);
    a.u32(static_cast<uint32_t>(value));
    b.body += a.b;
    ++b.actions;
  }

  std::string build() const {
    namespace H = objfile::Header;
    Bytes o;
    // Fields not set below stay zero, among them the debug offset when withdebug is false.
    o.b.assign(H::kSize, '\0');
    o.at16(0, H::kSignature1);
    o.at16(2, H::kSignature2);
    std::memcpy(&o.b[H::kVersionAt], H::kVersion, std::strlen(H::kVersion));
    std::memcpy(&o.b[H::kMakerAt], "test builder", 12);
    o.at16(H::kHeaderSizeAt, H::kSize);
    o.at16(H::kBlockCountAt, static_cast<uint32_t>(blocks.size()));
    o.at16(H::kMagic665At, 665);
    o.at32(H::kOneAt, 1);
    o.at16(H::kNumbersAt, numbers);
    o.at32(H::kFirstBlockAt, H::kSize);

    std::vector<uint32_t> offsets;
    std::vector<Fixup> fixups;
    for (const Block& b : blocks) {
      offsets.push_back(static_cast<uint32_t>(o.size()));
      o.u16(b.actions);
      // Read after the action count was appended, so o.size() is where the body starts. For a
      // block at 200 the body starts at 202, and a call opening it has its fix-up at 204.
      for (auto [kind, at] : b.fixups) fixups.push_back({kind, static_cast<uint32_t>(o.size() + at)});
      o.b += b.body;
    }
    o.u16(0);  // the block left open at the end
    // Copied as they are, with offsets taken as absolute and not adjusted to any block.
    for (const Fixup& f : extrafixups) fixups.push_back(f);

    // Each table's header offset is patched just before the table is appended, while size() is
    // still its start.
    o.at32(H::kVariantsAt, static_cast<uint32_t>(o.size()));
    o.u16(static_cast<uint32_t>(variants.size()));
    for (auto [type, extra] : variants) {
      o.u16(type);
      o.u16(extra);
    }
    o.at32(H::kStringsAt, static_cast<uint32_t>(o.size()));
    o.u16(strings);
    o.u16(static_cast<uint32_t>(sizes.size()));
    for (auto [index, size] : sizes) {
      o.u16(index);
      o.u16(size);
    }
    o.at32(H::kExternsAt, static_cast<uint32_t>(o.size()));
    o.u16(static_cast<uint32_t>(externs.size()));
    for (const Extern& e : externs) {
      o.u8(e.cls);
      o.u16(e.index);
      o.name8(e.name);
    }
    o.at32(H::kPrototypesAt, static_cast<uint32_t>(o.size()));
    o.u16(static_cast<uint32_t>(protos.size()));
    for (const Proto& p : protos) {
      o.u8(p.flags);
      if (p.flags & 0x04) continue;
      o.u8(p.ret);
      // The DLL name's length comes before the branch because both layouts have it. A script
      // function writes no DLL name bytes, so its dll must be empty for the record to stay
      // readable.
      o.u8(static_cast<uint32_t>(p.dll.size()));
      o.u8(0);
      if (p.flags & 0x01) {
        o.b += p.dll;
        o.name8(p.name);
        o.u16(0xFFFF);
      } else {
        o.name8(p.name);
        o.u16(p.number);
      }
      o.u16(static_cast<uint32_t>(p.params.size()));
      for (uint16_t w : p.params) o.u16(w);
    }
    o.at32(H::kTypedefsAt, static_cast<uint32_t>(o.size()));
    o.u16(static_cast<uint32_t>(typedefs.size()));
    for (const Typedef& t : typedefs) {
      o.name8(t.name);
      o.u16(static_cast<uint32_t>(t.fields.size()));
      for (const Field& f : t.fields) {
        o.u8(f.code);
        // A negative size keeps its 16-bit pattern: -1 is stored as 0xFFFF.
        o.u16(static_cast<uint16_t>(f.size));
        o.name8(f.name);
      }
    }
    o.at32(H::kFixupsAt, static_cast<uint32_t>(o.size()));
    o.u16(static_cast<uint32_t>(fixups.size()));
    for (const Fixup& f : fixups) {
      o.u8(f.kind);
      o.u32(f.offset);
    }
    if (withdebug) {
      o.at32(H::kDebugAt, static_cast<uint32_t>(o.size()));
      auto list = [&o](const std::vector<std::string>& l) {
        o.u16(static_cast<uint32_t>(l.size()));
        for (const std::string& s : l) o.name16(s);
      };
      list(debug.files);
      list(debug.numbers);
      list(debug.strings);
      list(debug.variants);
      o.u16(static_cast<uint32_t>(debug.functions.size()));
      for (const Debug::Function& f : debug.functions) {
        o.name16(f.name);
        list(f.numbers);
        list(f.strings);
        list(f.variants);
        o.u16(static_cast<uint32_t>(f.lines.size()));
        for (const auto& l : f.lines) {
          o.u16(l[0]);
          o.u16(l[1]);
          o.u32(l[2]);
        }
      }
    }
    // The table holds bare offsets without a count; the number of entries is the block count in
    // the header.
    o.at32(H::kBlockTableAt, static_cast<uint32_t>(o.size()));
    for (uint32_t off : offsets) o.u32(off);
    if (checksum) {
      // Has to be the last step, as the sum covers the whole file. It is taken while the flag and
      // checksum fields are still zero, and both are stored only afterwards.
      auto sum = objfile::ActionFile::checksum(reinterpret_cast<const uint8_t*>(o.b.data()), o.size());
      o.at16(H::kChecksumFlagAt, H::kChecksumFlag);
      o.at32(H::kChecksumAt, sum);
    }
    return o.b;
  }
};

// Reads a linked file back (after descrambling).
struct PvxReader {
  explicit PvxReader(std::string bytes) : b(std::move(bytes)) {}
  // at() throws on a position past the end, so a truncated linked file fails the test instead of
  // yielding stray values.
  uint32_t u8(size_t at) const { return static_cast<uint8_t>(b.at(at)); }
  uint32_t u16(size_t at) const { return u8(at) | u8(at + 1) << 8; }
  uint32_t u32(size_t at) const { return u16(at) | u16(at + 2) << 16; }
  std::string text(size_t at, size_t n) const { return b.substr(at, n); }

  struct Proto {
    uint32_t flags, ret;
    std::string dll, name;
    uint32_t number;
    std::vector<uint32_t> params;
  };
  std::vector<Proto> prototypes() const {
    // Header offset 108 holds the table's position. Records vary in length, so they have to be
    // walked in order: 10 bytes with empty names and no parameters, plus the name bytes and 2 for
    // each parameter.
    size_t p = u32(108);
    std::vector<Proto> out;
    uint32_t n = u16(p);
    p += 2;
    for (uint32_t i = 0; i < n; ++i) {
      Proto r;
      r.flags = u8(p);
      r.ret = u8(p + 1);
      p += 2;
      uint32_t l = u16(p);
      r.dll = text(p + 2, l);
      p += 2 + l;
      l = u16(p);
      r.name = text(p + 2, l);
      p += 2 + l;
      r.number = u16(p);
      uint32_t c = u16(p + 2);
      p += 4;
      for (uint32_t k = 0; k < c; ++k, p += 2) r.params.push_back(u16(p));
      out.push_back(r);
    }
    return out;
  }
  std::vector<uint32_t> blocks() const {
    size_t p = u32(116);
    std::vector<uint32_t> out;
    // Entries are file offsets, each leading to a block's action count. With the table at p, they
    // sit at p + 2, p + 6 and so on.
    for (uint32_t i = 0, n = u16(p); i < n; ++i) out.push_back(u32(p + 2 + 4 * i));
    return out;
  }
  std::string b;
};

class LinkTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    // The process id keeps runs of the suite from other builds on the same
    // machine out of this directory.
    dir_ = fs::path(::testing::TempDir()) /
           ("link-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process id may have left, since stale outputs
    // would upset the checks that a file does not exist.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    CompilerTest::TearDown();
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string put(const std::string& name, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are on file before
    // the path is returned. An earlier file of that name is replaced.
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }
  std::string read(const std::string& name) const {
    // A missing file reads as an empty string, so absence has to be tested with fs::exists.
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string library(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members) {
    Bytes l;
    l.u32(0x41644F70);
    l.u32(1);
    l.u32(static_cast<uint32_t>(members.size()));
    size_t offset = 12;
    // Member data starts after the whole directory, so its size is needed first: 10 bytes an entry
    // (name length, offset, size) plus the name. For used.obs and unused.obs that is 12 + 18 + 20
    // = 50, the first member's offset.
    for (const auto& m : members) offset += 10 + m.first.size();
    for (const auto& m : members) {
      l.name16(m.first);
      l.u32(static_cast<uint32_t>(offset));
      l.u32(static_cast<uint32_t>(m.second.size()));
      offset += m.second.size();
    }
    for (const auto& m : members) l.b += m.second;
    return put(name, l.b);
  }
  // Links the named inputs (";"-joined in order) into out; 1 or 0.
  int link(const std::vector<std::string>& inputs, const std::string& out = "out.pvx",
           uint32_t flags = 0) {
    std::string list;
    // The separator is ";", so no input name may contain one.
    for (const std::string& in : inputs) list += (list.empty() ? "" : ";") + path(in);
    return PvrcLink(nullptr, list.c_str(), path(out).c_str(), flags);
  }
  PvxReader linked(const std::string& name = "out.pvx") const {
    std::string bytes = read(name);
    // Works on the copy in memory; the file on disk stays scrambled.
    descramble(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    return PvxReader(bytes);
  }

  fs::path dir_;
};

}  // namespace pvrc::testing
