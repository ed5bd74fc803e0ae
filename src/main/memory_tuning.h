#pragma once

namespace lockwren {

// Keeps large freed buffers in the heap for reuse (glibc only; elsewhere nothing).
void keep_large_buffers();

}  // namespace lockwren
