// Overwriting memory that held a secret (a password, a key, the vault's clear text) before it is
// let go, so that freed memory does not keep a copy of it.
#pragma once

#include <string.h>  // explicit_bzero: a write the compiler may not drop

#include <string>

namespace lockwren {

// Overwrites every byte that `s` owns, up to its capacity, and leaves it empty.
inline void wipe(std::string& s) {
  s.resize(s.capacity());
  ::explicit_bzero(s.data(), s.size());
  s.clear();
}

}  // namespace lockwren
