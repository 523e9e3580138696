// evesk_il_fixture.h - fixture of the IL compile tests of the newer family:
// the newer-family fixture with an IL list builder on the block, its label
// array, and the code bytes between the block start and end bytes; and
// the tests' way into an IL operator's flags.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "data/ilitems.h"
#include "vesk/evesk_fixture.h"
#include "host/evesk_command.h"

// The tests' way into an IL operator: marks it a control or
// temporary-memory operator whatever its id says.
struct EILOperatorTestAccess {
  static void SetControlOperator(EILOperator& op, bool on) { op.control_ = on; }
  static void SetTempMemoryOperator(EILOperator& op, bool on) { op.temp_ = on; }
};

namespace vesk_test {

class ILFixture : public VeskFixture {
 protected:
  data::ILListBuilder IL() { return data::ILListBuilder(block_->ListContent()->GetDataList()); }
  // Declares n labels in the block's label array.
  void Labels(int n) {
    for (int i = 0; i < n; ++i)
      block_->ControlText()->GetLabels()->Add(CString(("L" + std::to_string(i)).c_str()));
  }
  // The compiled code with the block start and end bytes: from the
  // compiler's memory file, or after a successful compile from the block
  // file behind its header (whose 16-bit length stands at offset 2).
  Bytes AllCode() const {
    Bytes code = Code();
    if (!code.empty()) return code;
    Bytes pdt = ReadFile(Base(coord_.blockName) + ".pdt");
    if (pdt.size() < 4) return Bytes();
    const std::size_t header = pdt[2] | (pdt[3] << 8);
    return header > pdt.size() ? Bytes()
                               : Bytes(pdt.begin() + static_cast<long>(header), pdt.end());
  }
  // The compiled code without the block start and end bytes.
  Bytes Body() const {
    Bytes all = AllCode();
    return all.size() < 2 ? Bytes() : Bytes(all.begin() + 1, all.end() - 1);
  }
  // logicc vesk-pdt on a description and IL (written as st.txt and st.il
  // in the test's folder, the files go there too); the exit code, with
  // the command's output in out_ and err_.
  int RunVeskPdt(const std::string& description, const std::string& il) {
    const std::string desc = dir_ + "/st.txt", list = dir_ + "/st.il";
    std::ofstream(desc) << description;
    std::ofstream(list) << il;
    const char* argv[] = {"vesk-pdt", "-o", dir_.c_str(), desc.c_str(), list.c_str()};
    out_.clear();
    err_.clear();
    return VeskCommand(5, argv, out_, err_);
  }
  // RunVeskPdt into an output folder emptied first: no file of an earlier
  // run stands in for one this run did not write.
  int RunVeskPdtFresh(const std::string& description, const std::string& il) {
    std::filesystem::remove_all(dir_ + "/logic");
    return RunVeskPdt(description, il);
  }
  std::string out_, err_;
  // The code of block T (the name the vesk-pdt tests give their block) as
  // vesk-pdt wrote it into the test's folder, between its start and end
  // bytes; empty when there is no such file.
  Bytes CodeOfT() const {
    const Bytes pdt = ReadFile(dir_ + "/logic/LDPROG1/T/T.pdt");
    if (pdt.size() < 4) return Bytes();
    const std::size_t header = pdt[2] | (pdt[3] << 8);
    if (header + 2 > pdt.size()) return Bytes();
    return Bytes(pdt.begin() + static_cast<long>(header) + 1, pdt.end() - 1);
  }
  bool Written() const { return Exists(dir_ + "/logic/LDPROG1/T/T.pdt"); }
  // Compiles the block's IL; whether the block compiled (and its files
  // were written).
  bool Compiles() {
    bool ok = false;
    CompileST(&ok);
    return ok;
  }
};

// The four little-endian bytes of a 32-bit field.
inline Bytes L32(std::int64_t v) {
  Bytes b;
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
  return b;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace vesk_test
