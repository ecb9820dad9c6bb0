// Sets a flag for the length of a scope.
#pragma once

#include <utility>

namespace kelm {

/// Puts the earlier value back, so that scopes nest.
class ScopedBoolRestore {
public:
    explicit ScopedBoolRestore(bool& flag, bool value = true)
        : flag(flag), saved(std::exchange(flag, value))
    {}

    ScopedBoolRestore(const ScopedBoolRestore&) = delete;
    ScopedBoolRestore& operator=(const ScopedBoolRestore&) = delete;
    ~ScopedBoolRestore() { flag = saved; }

private:
    bool& flag;
    const bool saved;
};

} // namespace kelm
