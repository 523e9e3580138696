// motion_compiler COneLine (layer: library). The class has no behaviour
// beyond its two values; this source keeps one source per class.
#include "coneline.h"
