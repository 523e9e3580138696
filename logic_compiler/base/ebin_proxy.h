// logic_compiler (library): the instruction and operand proxies as the
// library uses them. The records themselves are shared with the document
// model and live with the instruction database's vocabulary
// (sorn/moxproxy.h); they are created and freed only by
// EBin_Compile_Helper (CreateInstructionProxy, DestroyInstructionProxy).
#pragma once

#include "sorn/moxproxy.h"
#include "sorn/sorn_types.h"
