#include "foundation/environment.h"

#include "platform/process.h"

#include <cstdio>

namespace TUtils {

bool readEnvVariable(const char* name, CharString& value)
{
    const auto text = name ? platform::environmentVariable(name) : std::nullopt;
    if (!text || text->empty())
        return false;

    value = *text;
    return true;
}

int readEnvInteger(const char* name)
{
    CharString text;
    int value = 0;
    return readEnvVariable(name, text) && std::sscanf(text.ptr(), "%i", &value) == 1 ? value : 0;
}

CharString EnvVariable::getValue()
{
    if (!std::exchange(read, true))
        readEnvVariable(name, value);
    return value;
}

} // namespace TUtils
