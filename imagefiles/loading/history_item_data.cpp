/*
 * Formats render times with integer arithmetic on tenths of a second.
 */
#include "imagefiles/loading/history_item_data.h"

namespace kelm {

TUtils::CharString formatRenderTime(int milliseconds)
{
    if (milliseconds <= 0)
        return "";

    // Rounded before it is split, so that the seconds never read 60.
    const auto allTenths = static_cast<int>((std::int64_t{milliseconds} + 50) / 100);
    // 3725460 ms gives 37255 tenths, hence "1h 2m 5.5s"; 59960 ms gives 600, hence "1m 0.0s". From
    // 1 to 49 ms the text is "0.0s".
    const int tenths = allTenths % 10;
    const int seconds = allTenths / 10 % 60;
    const int minutes = allTenths / 600 % 60;
    const int hours = allTenths / 36000;

    if (hours > 0)
        return TUtils::formatString("%ih %im %i.%is", hours, minutes, seconds, tenths);
    if (minutes > 0)
        return TUtils::formatString("%im %i.%is", minutes, seconds, tenths);
    return TUtils::formatString("%i.%is", seconds, tenths);
}

} // namespace kelm
