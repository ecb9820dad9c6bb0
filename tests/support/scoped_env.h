// An environment variable that has a value, or none, for the length of a scope.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace kelm::test {

/// The environment has no lock: make one before starting the threads that read it.
class ScopedEnv {
public:
    /// `std::nullopt` removes the variable.
    ScopedEnv(std::string variable, const std::optional<std::string>& value)
        : name(std::move(variable))
    {
        if (const char* old = std::getenv(name.c_str()))
            previous = old;
        set(value);
    }

    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() { set(previous); }

private:
    void set(const std::optional<std::string>& value) const
    {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }

    std::string name;
    std::optional<std::string> previous;
};

} // namespace kelm::test
