#pragma once

namespace lockwren {

// Keeps large freed buffers in the heap for reuse (glibc only; elsewhere nothing).
void keep_large_buffers();

// Starts the program once more with a heap of huge pages, unless this process already has it or
// cannot get it; returns in the process that goes on. Call first thing in main, with its argv.
void use_large_page_heap(char** argv);

}  // namespace lockwren
