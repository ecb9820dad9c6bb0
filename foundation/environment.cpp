#include "foundation/environment.h"

#include "platform/process.h"

namespace TUtils {

bool readEnvVariable(const char* name, CharString& value)
{
    const auto text = name ? platform::environmentVariable(name) : std::nullopt;
    if (!text || text->empty())
        return false;

    value = *text;
    return true;
}

CharString EnvVariable::getValue()
{
    if (!std::exchange(read, true))
        readEnvVariable(name, value);
    return value;
}

} // namespace TUtils
