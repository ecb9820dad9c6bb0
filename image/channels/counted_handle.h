// How the post-effect list holds its effects and their channel callbacks.
#pragma once

#include <memory>

namespace TUtils {

/// Either shares the ownership of an object, which the last copy destroys, or only borrows it.
template <typename T>
using CountedHandle = std::shared_ptr<T>;

/// A handle without a count. `object` must outlive every copy of it.
template <typename T>
CountedHandle<T> borrowHandle(T& object)
{
    return CountedHandle<T>(CountedHandle<T>(), &object);
}

} // namespace TUtils
