// Document model "data" (platform stand-in): the block header file ".blk"
// that a project keeps beside each block, read by EBlockHeader::Read and
// written by EBlockHeader::Write. Untrusted bytes: every read goes through
// one checked cursor over (data, size).
//
// Layout (little-endian):
//   0   4  magic "BLKH"
//   4   u16 format version (1)
//   6   u16 block type (EBasicProp)
//   8   u8  block sub type
//   9   u8  scheduled (0/1)
//   10  u8  size-limit flag
//   11  u8  parameter property present (0/1)
//   12  when present: the parameter property in its archive form
//       (EParmsProp::Serialize): u8 format 1, u8 members prepared,
//       u8 target-X flag, u16 parameter count, parameters, u16 member count,
//       members
//   the file ends there: trailing bytes make it inconsistent.
#include "data/blockdoc.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "mfc/afxfile.h"

namespace {

constexpr char kMagic[4] = {'B', 'L', 'K', 'H'};
constexpr unsigned kFormatVersion = 1;
constexpr unsigned kParmsArchiveFormat = 1;
// A project's header files are small; anything larger is not one of ours
// and is refused before it is read into memory.
constexpr std::size_t kMaxBlockHeaderFileBytes = 1u << 20;
// Parameters and members of one block: the instruction database allows 64
// inputs and 64 outputs per block; members of a function block are more,
// but never more than this.
constexpr unsigned kMaxParmsPerArray = 4096;
// Longest name, type name or GUID text kept in a parameter record.
constexpr unsigned kMaxParmText = 1024;

// Sticky-error cursor: once a read fails, later reads fail too and the
// first failure's cause is kept.
class Cursor {
 public:
  Cursor(const BYTE* data, std::size_t size) : data_(data), size_(size) {}
  bool ok() const { return cause_ == CFileException::none; }
  int cause() const { return cause_; }
  bool AtEnd() const { return pos_ == size_; }
  void Fail(int cause) {
    if (ok()) cause_ = cause;
  }

  unsigned U8() { return static_cast<unsigned>(Take(1)); }
  unsigned U16() { return static_cast<unsigned>(Take(2)); }
  bool Bytes(void* out, std::size_t count) {
    if (!ok()) return false;
    if (count > size_ - pos_) {
      Fail(CFileException::endOfFile);
      return false;
    }
    if (count) std::memcpy(out, data_ + pos_, count);
    pos_ += count;
    return true;
  }
  CString Text() {
    unsigned length = U16();
    if (!ok()) return CString();
    if (length > kMaxParmText) {
      Fail(CFileException::invalidFile);
      return CString();
    }
    std::string text(length, '\0');
    if (!Bytes(text.data(), length)) return CString();
    if (text.find('\0') != std::string::npos) {  // names are texts, not buffers
      Fail(CFileException::invalidFile);
      return CString();
    }
    return CString(text);
  }

 private:
  unsigned long Take(std::size_t count) {
    BYTE bytes[4] = {};
    if (!Bytes(bytes, count)) return 0;
    unsigned long value = 0;
    for (std::size_t i = 0; i < count; ++i) value |= static_cast<unsigned long>(bytes[i]) << (8 * i);
    return value;
  }

  const BYTE* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  int cause_ = CFileException::none;
};

void ReadParmArray(Cursor& in, EBlockParmArray& array) {
  unsigned count = in.U16();
  if (!in.ok()) return;
  if (count > kMaxParmsPerArray) {
    in.Fail(CFileException::invalidFile);
    return;
  }
  for (unsigned i = 0; i < count && in.ok(); ++i) {
    unsigned cls = in.U8();
    if (in.ok() && cls > 1) {
      in.Fail(CFileException::invalidFile);
      return;
    }
    CString input = in.Text();
    CString output = in.Text();
    if (!in.ok()) return;
    if (cls == 0) {
      array.Add(std::make_unique<EBlockParm>(input, output));
      continue;
    }
    auto owned = std::make_unique<EBlockParmType>(input, output);
    EBlockParmType* typed = owned.get();
    array.Add(std::move(owned));  // the array's from here, also when the rest fails
    typed->inputType = static_cast<BYTE>(in.U8());
    typed->outputType = static_cast<BYTE>(in.U8());
    typed->inputLength = static_cast<short>(in.U16());
    typed->outputLength = static_cast<short>(in.U16());
    typed->flagByte = static_cast<BYTE>(in.U8());
    typed->inputPassingKind = static_cast<BYTE>(in.U8());
    typed->typeName = in.Text();
    typed->inputExtraTypeGUID = in.Text();
    typed->outputExtraTypeGUID = in.Text();
  }
}

}  // namespace

void EBlockHeader::ReadFromBytes(const BYTE* data, std::size_t size, const char* path) {
  Cursor in(data, data ? size : 0);
  char magic[4] = {};
  if (in.Bytes(magic, sizeof magic) && std::memcmp(magic, kMagic, sizeof magic) != 0)
    in.Fail(CFileException::invalidFile);
  if (in.ok() && in.U16() != kFormatVersion) in.Fail(CFileException::invalidFile);
  unsigned type = in.U16();
  unsigned subType = in.U8();
  unsigned scheduled = in.U8();
  unsigned sizeLimit = in.U8();
  unsigned hasParms = in.U8();
  if (in.ok() && (scheduled > 1 || hasParms > 1)) in.Fail(CFileException::invalidFile);

  // The parameters are read into a property of their own and only taken
  // over when the whole file is sound.
  std::unique_ptr<EParmsProp> parms;
  if (in.ok() && hasParms) {
    parms = std::make_unique<EParmsProp>();
    if (in.U8() != kParmsArchiveFormat && in.ok()) in.Fail(CFileException::invalidFile);
    unsigned prepared = in.U8();
    unsigned targetX = in.U8();
    // The target-X flag is kept only with a prepared member list.
    if (in.ok() && (prepared > 1 || targetX > 1 || (!prepared && targetX))) in.Fail(CFileException::invalidFile);
    ReadParmArray(in, *parms->GetParmArray());
    ReadParmArray(in, *parms->GetMemberArray());
    if (in.ok() && !prepared && parms->GetMemberArray()->GetSize() != 0) in.Fail(CFileException::invalidFile);
    if (prepared) parms->PrepareToArchiveMembers(targetX != 0);
  }
  if (in.ok() && !in.AtEnd()) in.Fail(CFileException::invalidFile);
  if (!in.ok()) AfxThrowFileException(in.cause(), -1, path);

  basic_.SetBlockType(static_cast<int>(type));
  basic_.SetBlockSubType(static_cast<int>(subType));
  basic_.SetSizeLimitFlag(static_cast<BYTE>(sizeLimit));
  schedule_.GetScheduleObj()->SetScheduled(static_cast<int>(scheduled));
  parms_ = std::move(parms);
}

void EBlockHeader::Read(const char* path) {
  std::ifstream file(path ? path : "", std::ios::binary);
  if (!file) AfxThrowFileException(CFileException::fileNotFound, -1, path);
  std::vector<BYTE> bytes;
  char chunk[4096];
  while (file) {
    file.read(chunk, sizeof chunk);
    std::streamsize got = file.gcount();
    if (got <= 0) break;
    if (bytes.size() + static_cast<std::size_t>(got) > kMaxBlockHeaderFileBytes)
      AfxThrowFileException(CFileException::invalidFile, -1, path);
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  if (file.bad()) AfxThrowFileException(CFileException::hardIO, -1, path);
  ReadFromBytes(bytes.data(), bytes.size(), path);
}

std::vector<BYTE> EBlockHeader::WriteToBytes() const {
  CMemFile out;
  out.Write(kMagic, sizeof kMagic);
  auto put = [&out](unsigned value, int count) {
    BYTE bytes[2] = {static_cast<BYTE>(value & 0xFF), static_cast<BYTE>((value >> 8) & 0xFF)};
    out.Write(bytes, static_cast<UINT>(count));
  };
  put(kFormatVersion, 2);
  put(static_cast<unsigned>(basic_.GetBlockType()) & 0xFFFF, 2);
  put(static_cast<unsigned>(basic_.GetBlockSubType()) & 0xFF, 1);
  put(const_cast<EScheduleProp&>(schedule_).GetScheduleObj()->IsScheduled() ? 1 : 0, 1);
  put(basic_.GetSizeLimitFlag(), 1);
  put(parms_ ? 1 : 0, 1);
  if (parms_) parms_->Serialize(out);
  return out.Data();
}

int EBlockHeader::Write(const char* path) const {
  if (!path) return 0;
  const std::vector<BYTE> data = WriteToBytes();
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return 0;
  file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return file.good() ? 1 : 0;
}
