// Every block of the C heap that this process frees is overwritten first: by the program's own
// code, by GLib and GTK, by the bridge's JSON parser (which keeps a token buffer of each argument
// it reads). The program holds the master password, the key and the vault's clear text in
// buffers that pass through many hands, and freed memory keeps what it held until it is reused;
// wiping each copy at its owner would miss some. Defined in the program itself, these take the
// place of the C library's for every library in the process (WebKit's own allocator returns its
// memory to the system by itself). Wiping a block costs about what writing it once did.
#include <malloc.h>
#include <string.h>

#include <cstddef>

extern "C" {

// The C library's own, which these wrap.
void __libc_free(void* block);
void* __libc_malloc(std::size_t size);

void free(void* block) {
  if (block == nullptr) return;
  ::explicit_bzero(block, ::malloc_usable_size(block));
  __libc_free(block);
}

// A block that must move is copied and the old one wiped: the C library's own realloc would let
// the old block go as it is.
void* realloc(void* block, std::size_t size) {
  if (block == nullptr) return __libc_malloc(size);
  if (size == 0) {
    free(block);
    return nullptr;
  }
  const std::size_t usable = ::malloc_usable_size(block);
  if (size <= usable) return block;
  void* moved = __libc_malloc(size);
  if (moved == nullptr) return nullptr;
  ::memcpy(moved, block, usable);
  free(block);
  return moved;
}

}  // extern "C"
