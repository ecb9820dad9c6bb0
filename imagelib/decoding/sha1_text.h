// Finds the SHA-1 digest that other tools leave in an image's comment.
#pragma once

/// The characters of a digest in hexadecimal. A buffer for one is larger than this.
constexpr int kSHA1TextLength = 40;

/// Copies up to `kSHA1TextLength` characters after the last "SHA-1=" of `text`, which may be null,
/// and terminates them. False when there is no such mark.
bool parseSHA1Text(const char* text, char* buffer);
