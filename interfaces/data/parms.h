// Document model "data" (platform stand-in): the parameters of a block's
// parameter property (EParmsProp, property 5, in data/blockdoc.h): each an
// input/output name pair, optionally with a type object (EBlockParmType).
#pragma once

#include <memory>
#include <vector>

#include "mfc/afx.h"

// A parameter of a block: the names of its input and output sides.
class EBlockParm : public CObject {
  DECLARE_DYNAMIC(EBlockParm)

 public:
  EBlockParm(const char* input, const char* output) : input_(input), output_(output) {}
  const CString& GetInputParm() const { return input_; }
  const CString& GetOutputParm() const { return output_; }

 private:
  CString input_;
  CString output_;
};

// A parameter with its type object.
class EBlockParmType : public EBlockParm {
  DECLARE_DYNAMIC(EBlockParmType)

 public:
  EBlockParmType(const char* input, const char* output) : EBlockParm(input, output) {}
  BYTE inputType = 0;   // parameter type of the input side (0 = none)
  BYTE outputType = 0;  // parameter type of the output side (0 = none)
  short inputLength = 0;
  short outputLength = 0;
  BYTE flagByte = 1;            // the input flag byte
  BYTE inputPassingKind = 0;    // 0..4
  CString typeName;             // type name (parameter type 10)
  CString inputExtraTypeGUID;   // parameter type 12
  CString outputExtraTypeGUID;  // parameter type 12

  BYTE GetInputType() const { return inputType; }
  BYTE GetOutputType() const { return outputType; }
  short GetInputLength() const { return inputLength; }
  short GetOutputLength() const { return outputLength; }
  BYTE GetFlagByte() const { return flagByte; }
  BYTE GetInputPassingKind() const { return inputPassingKind; }
  const CString& GetTypeName() const { return typeName; }
  const CString& GetInputExtraTypeGUID() const { return inputExtraTypeGUID; }
  const CString& GetOutputExtraTypeGUID() const { return outputExtraTypeGUID; }
};

// An owning array of parameters in declaration order.
class EBlockParmArray : public CObject {
 public:
  int GetSize() const { return static_cast<int>(parms_.size()); }
  EBlockParm* GetAt(int i) const { return parms_.at(static_cast<size_t>(i)).get(); }
  void Add(std::unique_ptr<EBlockParm> parm) { parms_.push_back(std::move(parm)); }
  // Takes ownership of a raw pointer, as the class library's callers hand
  // their parameters over.
  void Add(EBlockParm* parm) { Add(std::unique_ptr<EBlockParm>(parm)); }
  void RemoveAll() { parms_.clear(); }

 private:
  std::vector<std::unique_ptr<EBlockParm>> parms_;
};
