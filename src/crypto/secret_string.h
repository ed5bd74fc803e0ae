// Byte strings that hold key material or plaintext and are wiped before their memory is let go.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "core/wipe.h"

namespace lockwren::crypto {

using lockwren::wipe;

// A string that is wiped when it goes out of scope. It is never copied; a move and `release`
// hand the bytes on without leaving a copy behind.
class SecretString {
 public:
  SecretString() = default;
  explicit SecretString(std::size_t size) : bytes_(size, '\0') {}
  // Takes over `bytes` (a moved string keeps its buffer).
  explicit SecretString(std::string&& bytes) : bytes_(std::move(bytes)) { wipe(bytes); }
  SecretString(const SecretString&) = delete;
  SecretString& operator=(const SecretString&) = delete;
  SecretString(SecretString&& other) noexcept : bytes_(other.release()) {}
  SecretString& operator=(SecretString&& other) noexcept {
    if (this != &other) {
      wipe(bytes_);
      bytes_ = other.release();
    }
    return *this;
  }
  ~SecretString() { wipe(bytes_); }

  std::string& bytes() { return bytes_; }
  const std::string& bytes() const { return bytes_; }
  const unsigned char* data() const {
    return reinterpret_cast<const unsigned char*>(bytes_.data());
  }
  unsigned char* data() { return reinterpret_cast<unsigned char*>(bytes_.data()); }
  std::size_t size() const { return bytes_.size(); }

  // Moves the bytes out. A short string keeps its bytes inline, and a move copies them, so what
  // stays behind is wiped as well.
  std::string release() {
    std::string out = std::move(bytes_);
    wipe(bytes_);
    return out;
  }

 private:
  std::string bytes_;
};

}  // namespace lockwren::crypto
