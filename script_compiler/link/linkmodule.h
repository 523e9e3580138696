// script_compiler (library), linker layer: LinkModule, one object file or
// library member as the linker sees it. It reads the module's tables (a
// checked reader over the module's bytes: every count, offset and index is
// tested against the module, and the checksum is verified where one was
// written), marks the code of used functions, numbers its used records and
// copies their code with the fix-ups rewritten. Includes the file layer and
// the object format constants only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "base/textstring.h"
#include "files/mappedview.h"
#include "link/linkrecord.h"

namespace pvrc::link {

class Linker;
class OutBuffer;

// The seven running counters of the output numbering. ORDER COUNTERS
struct LinkCounters {
  enum Index { Prototypes, Strings, SizedStrings, Numbers, Variants, Blocks, Typedefs, kCount };
  std::array<uint32_t, kCount> value{};
  uint32_t& operator[](Index i) { return value[i]; }
};
inline constexpr const char* kCounterNames[] = {"prototypes", "strings", "sized strings",
                                                "numbers",    "variants", "blocks",
                                                "typedefs"};
static_assert(std::size(kCounterNames) == LinkCounters::kCount);  // ORDER COUNTERS

// Debug data of a module, as its object's debug section holds it.
struct ModuleDebug {
  struct NameLists {
    std::vector<std::string> numbers, strings, variants;
  };
  struct Line {
    uint16_t file = 0;
    uint16_t line = 0;
    uint32_t action = 0;
  };
  struct Function {
    std::string name;
    NameLists locals;
    std::vector<Line> lines;
  };
  std::vector<std::string> files;
  NameLists globals;
  std::vector<Function> functions;
};

class LinkModule {
 public:
  // A function's blocks: [first, next) of the module's blocks.
  struct CodeRange {
    uint32_t first = 0;
    uint32_t next = 0;
  };

  // A module over bytes (an object file, or a member inside a library
  // file); view keeps the file's bytes alive.
  LinkModule(TextString displayname, TextString path, std::shared_ptr<const MappedFileView> view,
             std::span<const std::byte> bytes, bool fromlibrary);
  LinkModule(const LinkModule&) = delete;
  LinkModule& operator=(const LinkModule&) = delete;

  // Reads the tables; debug data only when withdebug. A bad module is
  // refused at its first fault: message 8522 (msg::kFileException) for the
  // path, its text naming the module and the fault. Nothing is reported
  // here: the linker reports the refusal once.
  [[nodiscard]] Result<> read(Linker& linker, bool withdebug);

  // The record that the u16 index at offset names in the table of kind.
  LinkRecord* fixuptarget(uint8_t kind, uint32_t offset) const;
  // Uses the targets of the fix-ups inside the function's code.
  void markcode(const ScriptFunctionRecord& function, Linker& linker);
  void number(LinkCounters& counters);
  // Appends the code of the used functions; offsets receives each block's
  // position in out.
  void writecode(OutBuffer& out, std::vector<uint32_t>& offsets, Linker& linker) const;

  const TextString& displayname() const { return displayname_; }
  const TextString& path() const { return path_; }
  bool fromlibrary() const { return fromlibrary_; }

  std::vector<FunctionRecord*> prototypes;   // file order
  std::vector<FunctionRecord*> sorted;       // by function number
  std::vector<TypedefRecord*> typedefs;
  std::vector<VariableRecord*> numbers, variants, strings;
  std::vector<CodeRange> ranges;             // paired with the defined functions of sorted
  // The offset of each block's count word, then the end of the code.
  std::vector<uint32_t> blockstarts;
  uint32_t start(const CodeRange& r) const { return blockstarts[r.first]; }
  uint32_t end(const CodeRange& r) const { return blockstarts[r.next]; }
  // The actions of the range's blocks (their count words).
  uint32_t actions(const CodeRange& r) const;
  // Header fields.
  uint16_t blockcount = 0;
  uint16_t numbercount = 0;
  bool hasdebug = false;
  ModuleDebug debug;
  LinkCounters share;

  // The module's refusal for the fault what: 8522 for the path (as a
  // message shows it), naming the module and the fault.
  Failure bad(const std::string& what) const;

 private:
  template <class R, class... A>
  R* make(A&&... args);
  // The fix-ups by ascending offset: the module's own table where it comes
  // sorted (as a compiler writes it), else a sorted copy.
  struct Fixup {
    uint32_t offset;
    uint8_t kind;
  };
  std::size_t fixupcount() const { return sortedfixups_.empty() ? rawfixups_ : sortedfixups_.size(); }
  Fixup fixup(std::size_t i) const;
  // The first fix-up at or after offset.
  std::size_t firstfixup(uint32_t offset) const;
  // The steps of read: each stops at the module's first fault.
  [[nodiscard]] Result<> readheader();
  [[nodiscard]] Result<> readprototypes(Linker& linker);
  [[nodiscard]] Result<> readtypedefs(Linker& linker);
  [[nodiscard]] Result<> readvariables();
  [[nodiscard]] Result<> readexterns(Linker& linker);
  [[nodiscard]] Result<> readfixups();
  [[nodiscard]] Result<> readcode();
  [[nodiscard]] Result<> checkcodefixups();
  [[nodiscard]] Result<> readdebug();

  TextString displayname_;
  TextString path_;
  std::shared_ptr<const MappedFileView> view_;
  std::span<const std::byte> bytes_;
  bool fromlibrary_;
  std::vector<std::unique_ptr<LinkRecord>> owned_;
  uint32_t stringsat_ = 0, variantsat_ = 0, externsat_ = 0, prototypesat_ = 0;
  uint32_t typedefsat_ = 0, fixupsat_ = 0, debugat_ = 0, blocktableat_ = 0;
  uint32_t codeend_ = 0;  // offset of the trailing zero count word
  // Where each table read lies ([start, end)): together with the code they
  // fill the module, one after the other, without a gap or an overlap.
  std::vector<std::pair<std::size_t, std::size_t>> spans_;
  Result<> checklayout(bool debugread) const;
  std::size_t rawfixups_ = 0;  // entries of the table at fixupsat_ (sorted)
  std::vector<Fixup> sortedfixups_;
};

}  // namespace pvrc::link
