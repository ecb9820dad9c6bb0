// Turns the exceptions of OpenEXR and of the standard library into error chains.
#pragma once

#include "foundation/error_chain.h"

#include <exception>
#include <type_traits>

/// Runs `operation`, which answers an error chain or nothing. An exception becomes code -1 with
/// `prefix` followed by its text.
template <class Operation>
TUtils::ErrorChain catchExceptions(const char* where, const char* prefix, Operation&& operation)
{
    try {
        if constexpr (std::is_void_v<decltype(operation())>) {
            operation();
            return {};
        } else {
            return operation();
        }
    } catch (const std::exception& exception) {
        const char* text = exception.what();
        return TUtils::makeError(where, -1, "%s%s", prefix, text ? text : "NULL");
    }
}
