// Sorn instruction-set library (platform stand-in): the services that the
// newer-family compiler adds to sorn/sorn.h: formatted error texts, help
// file names, stock strings, the external C image check and bit-mask
// normalisation.
#pragma once

#include <cstdint>

#include "mfc/afxfile.h"
#include "mfc/afxstr.h"
#include "sorn/tolv_errors.h"

// The error text of code at level (0 error, 1 warning) with printf-style
// inserts. kinds describes the arguments that follow, one letter each:
// 's' a text (const char*), 'i' an int, 'u' an unsigned int. The database
// text is formatted only when each of its conversions takes the argument of
// its place (%s for 's'; %d or %i for 'i'; %u, %x or %X for 'u'); a text
// that does not match is returned without inserts. Nonzero.
int SornFormatError(long code, int level, CString& text, const char* kinds, ...);

// The help file that documents an error code.
const char* SornGetErrorFileName(long code);

// Stock strings: 1 is the word for an operand without a name.
CString SornGetStockString(int id);

// Inspects an external C image (mode 7: the newer family). Nonzero when
// the image starts with a valid external header; usesFeature is set when
// the image asks for the firmware's extended C loader (bit 0 of the header
// word at offset 6).
int SornIsValidCBlock(CFile* image, int mode, bool& usesFeature);

// The library's settings that the compiler reads: the multiple-coil-use
// checking level (0 off: no coil maps are fed). One object for the
// process; a host (or test) changes it through sorn::SetSettings.
class HSettings {
 public:
  int GetMultipleCoilUseCheckingLevel() const { return multipleCoilUseLevel_; }
  void SetMultipleCoilUseCheckingLevel(int level) { multipleCoilUseLevel_ = level; }

 private:
  int multipleCoilUseLevel_ = 0;
};
HSettings* SornGetSettings();

// An empty bit mask (0) stands for the whole byte: 0xFF; others unchanged.
inline std::uint8_t SornNormalizeIfEmptyBitMask(std::uint8_t mask) { return mask ? mask : 0xFF; }
