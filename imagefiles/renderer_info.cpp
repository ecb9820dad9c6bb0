/*
 * Builds the renderer-information table that starts with the revision entry.
 */
#include "imagefiles/renderer_info.h"

TUtils::StringMap initRendererInfoTable()
{
    TUtils::StringMap table;
    table.insert(kRendererRevisionKey, kRendererRevision);
    return table;
}
