// Parses the extra-attributes text, in which the way a value is written decides its type.
#pragma once

#include "foundation/error_chain.h"
#include "foundation/text/char_string.h"
#include "imagefiles/attributes/exr_header_wrapper.h"

#include <string_view>

/// Numbers are read the same way under every locale.
namespace AttrParser {

/// Inserts one attribute for each `name=value` item of `text`; items are separated by ";". A value
/// is an integer, a real, a tuple or else a text. The items before a failure stay inserted. An
/// insert that OpenEXR refuses is answered with its text and code -1.
TUtils::ErrorChain WriteEXRExtraAttributes(ExrHeaderWrapper& header, TUtils::TextRef text);

/// A sign or digit, then digits. A lone sign is 0, and a value out of range saturates.
bool parseInt(std::string_view text, int& value);

/// A sign or digit, then any of "-+0123456789.e". The value is the number that the text starts
/// with.
bool parseFloat(std::string_view text, float& value);

/// Inserts "(a, b, ...)" with 1 to 4, 9 or 16 numbers; false for any other text. Throws as
/// `ExrHeaderWrapper` does.
bool writeTupleAttribute(ExrHeaderWrapper& header, TUtils::TextRef name, std::string_view text);

/// `text` without the single or double quotes around it.
std::string_view unquote(std::string_view text);

} // namespace AttrParser
