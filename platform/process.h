// What the process knows of its surroundings: environment, computer name and debugger.
#pragma once

#include <optional>
#include <string>

namespace platform {

/// The variable's bytes, or nothing when it is not set.
std::optional<std::string> environmentVariable(const char* name);

/// Sets a variable, or removes it when `value` is null. For programs and tests, while no other
/// thread reads the environment; the library leaves its host's environment alone.
void setEnvironmentVariable(const char* name, const char* value);

/// The host name without its domain; empty when the system has none.
std::string computerName();

bool isDebuggerAttached();

/// Receives debugger output, on whichever thread produced it.
using DebugSink = void (*)(const char* text);

/// Replaces the sink and returns the previous one. Null stands for the default, which writes to
/// standard error under a debugger and nowhere otherwise.
DebugSink setDebugSink(DebugSink sink);

void writeDebugOutput(const char* text);

/// One line on standard error, for what the user of the process must see with or without a
/// debugger.
void writeErrorOutput(const char* text);

} // namespace platform
