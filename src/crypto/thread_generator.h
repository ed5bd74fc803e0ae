// The calling thread's random generator for passwords.
#pragma once

#include "crypto/chacha.h"

namespace lockwren::crypto {

// A ChaCha12 generator that belongs to the calling thread, made on its first use there and seeded
// (and reseeded every 64 KiB) with 32 bytes from the operating system.
ChaCha12Generator& thread_generator();

}  // namespace lockwren::crypto
