// script_compiler (library), API layer: the flat exported interface through
// which a host drives a build. These twelve functions are the only symbols the
// shared library exports. Host programs include this header and nothing else.
#pragma once

#include <stdint.h>

#if defined(SCRIPT_COMPILER_BUILDING)
#define PVRC_EXPORT __attribute__((visibility("default")))
#else
#define PVRC_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Setting and query types of PvrcSetInfo / PvrcQueryInfo.
enum {
  PVRC_INFO_COOKIE = 0,        // callback cookie
  PVRC_INFO_MAX_WARNINGS = 1,  // low 16 bits; 0 means no limit
  PVRC_INFO_MAX_ERRORS = 2,    // low 16 bits; 0 means no limit
  PVRC_INFO_INCLUDE_PATH = 3,  // pointer to a ";"-separated list, kept by pointer
  PVRC_INFO_VERSION = 4,       // query only: pointer to the version text
  PVRC_INFO_WARNING_LEVEL = 5, // 0 none .. 3 all
  PVRC_INFO_FLAGGED_INI = 6,   // set only: path of the flagged-function ini file
  PVRC_INFO_CODE_PAGE = 7,     // our addition: code page of sources (65001 UTF-8, default)
  PVRC_INFO_NET_DEADLINE = 8,  // our addition: seconds one internet file may take from its
                               // open to its last byte (default 600; 0: no deadline);
                               // past it the read fails, reported as 8522 with the address
  PVRC_INFO_SOURCE_FILES = 9,  // our addition, query only: pointer to the full paths of the
                               // files the last compile read (its source, then each include
                               // file in the order opened), each ended by a line feed; valid
                               // until the next call
  PVRC_INFO_INCLUDED_FROM = 10 // our addition, query only, asked in the message callback:
                               // pointer to the include chain of the message's file, an
                               // array of PvrcIncludedFrom ended by one whose file is null:
                               // first the #include of that file, last the one in the main
                               // source; empty for a message of the main source or of no
                               // source file; valid until the next call
};

// One #include of an include chain: the including file's full path and the
// line of the #include.
typedef struct PvrcIncludedFrom {
  const char* file;
  int line;
} PvrcIncludedFrom;

// The first four bytes of every object file (".obs"), read little-endian:
// a host may tell an object from other files by them.
enum { PVRC_OBJECT_MAGIC = 0xC9F34F48u };

// Callback ids of PvrcSetPfn.
enum { PVRC_PFN_PROGRESS = 21, PVRC_PFN_MESSAGE = 22 };

// Flags of PvrcCompile and PvrcLink.
enum {
  PVRC_FLAG_DEBUG = 0x1,            // compile: collect debug data; link: write it
  PVRC_FLAG_FATAL_NO_POSITION = 0x80,
  PVRC_FLAG_INLINE_DEBUG = 0x100,   // link: debug data inside the linked file
  PVRC_FLAG_NO_CHECKSUM = 0x1000    // compile: object file without checksum
};

typedef int (*PvrcProgressCallback)(void* handle, intptr_t cookie, int percent, int reserved);
typedef int (*PvrcMessageCallback)(void* handle, intptr_t cookie, int id, const char* file,
                                   const char* text, int line, int column, int reserved);

// message_module: null, or the host's message module, a
// platform::StringModule (interfaces/platform/stringmodule.h) that stays
// alive while the library is used; its texts then replace the library's own
// (Chinese) table, by id. A second create without one keeps the module.
PVRC_EXPORT void* PvrcCreate(void* message_module, void* reserved);
PVRC_EXPORT int PvrcCreateLib(void* handle, const char* inputs, const char* output,
                              intptr_t reserved);
PVRC_EXPORT int PvrcSetInfo(void* handle, int type, intptr_t value);
PVRC_EXPORT intptr_t PvrcQueryInfo(void* handle, int type);
PVRC_EXPORT int PvrcSetPfn(void* handle, int id, void* function);
PVRC_EXPORT int PvrcDefineSym(void* handle, const char* definition);
PVRC_EXPORT int PvrcCompile(void* handle, const char* source, const char* object,
                            uint32_t flags);
PVRC_EXPORT int PvrcLink(void* handle, const char* inputs, const char* output, uint32_t flags);
// Stops a running compile, link or library build (a link and a library
// build count as running, as a compile does): 1, or 0 when none runs.
PVRC_EXPORT int PvrcStop(void);
PVRC_EXPORT uint32_t PvrcGetErrorCount(void);
PVRC_EXPORT uint32_t PvrcGetWarnCount(void);
PVRC_EXPORT int PvrcDestroy(void* handle);

#ifdef __cplusplus
}
#endif
