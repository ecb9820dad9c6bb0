// Reads environment variables.
#pragma once

#include "foundation/text/char_string.h"

#include <utility>

namespace TUtils {

/// False, with `value` unchanged, when the variable is not set or empty.
bool readEnvVariable(const char* name, CharString& value);

/// The decimal, octal or hexadecimal integer that the variable begins with; else 0.
int readEnvInteger(const char* name);

/// A variable that is read once, on first use. Belongs to one thread.
class EnvVariable {
public:
    /// Borrows `name`, which is usually a literal.
    explicit EnvVariable(const char* name, CharString defaultValue = {})
        : name(name), value(std::move(defaultValue))
    {}

    /// The variable as it was at the first call, or the default when it was not set or empty.
    CharString getValue();

private:
    const char* name;
    bool read = false;
    CharString value;
};

} // namespace TUtils
