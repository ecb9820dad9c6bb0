/*
 * Opens the frame buffer's library and fills in the pointers to its functions, or returns the
 * loader's own error text.
 */
#include "host/frame_buffer_library.h"

#include <QCoreApplication>
#include <QLibrary>

namespace host {
namespace {

template <typename Function>
bool resolve(QLibrary& library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

} // namespace

TUtils::ErrorChain FrameBufferLibrary::load()
{
    QLibrary library(QCoreApplication::applicationDirPath() + "/../lib/libkelm2.so");
    library.setLoadHints(QLibrary::PreventUnloadHint);

    // The first lookup also loads the library, so the hint has to be set before it. The chain
    // stops at the first name that fails, which leaves the later pointers null and the error
    // string about that name.
    const bool found = resolve(library, "newKELM2Core", newCore) &&
                       resolve(library, "deleteKELM2Core", deleteCore) &&
                       resolve(library, "newKELM2QTUI", newUI) &&
                       resolve(library, "deleteKELM2QTUI", deleteUI);
    if (!found)
        return TUtils::makeError(nullptr, -1, "%s", qUtf8Printable(library.errorString()));
    return {};
}

} // namespace host
