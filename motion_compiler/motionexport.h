// motion_compiler export macro (layer: library). The library builds with
// hidden visibility; what carries MOTION_COMPILER_API is its interface.
#pragma once

#define MOTION_COMPILER_API __attribute__((visibility("default")))
