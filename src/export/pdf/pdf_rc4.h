// The RC4 stream cipher, as the PDF standard security handler uses it:
// encryption and decryption are the same operation.
#pragma once

#include <string>
#include <string_view>

namespace repex {

// Applies the RC4 keystream of `key` to `data` in place (a fresh cipher
// state on every call).
void RC4Apply(std::string_view key, std::string& data);
void RC4Apply(std::string_view key, char* data, size_t size);

} // namespace repex
