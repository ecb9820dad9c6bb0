/*
 * Turns the command line into an Options value in two stages: a loop stores raw values through
 * maps from option name to target, then the size and layout texts are converted and the
 * combinations checked. The first problem ends the parse with an error for the user. Fields have
 * already been changed by then, so they count only when no error comes back.
 */
#include "host/options.h"

#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>

namespace host {
namespace {

constexpr int kLongestSide = 32768;

TUtils::ErrorChain refuse(const QString& reason)
{
    // Passed as an argument of "%s", so that a percent sign in the user's text is not read as a
    // format.
    return TUtils::makeError(nullptr, -1, "%s", qUtf8Printable(reason));
}

/// Empty unless `text` is two numbers with an "x" between them.
QSize parseSize(const QString& text)
{
    // `toInt` gives 0 for text that is no number, and a QSize with a side of 0 or less counts as
    // empty. "900x600" gives 900 and 600, "900" gives 900 and 0, and "900x600x2" also gives 900
    // and 0, because its second part is "600x2".
    const QSize size(text.section('x', 0, 0).toInt(), text.section('x', 1).toInt());
    return size.width() <= kLongestSide && size.height() <= kLongestSide ? size : QSize();
}

} // namespace

const char* Options::usage()
{
    return R"(Usage: kelm_host [option...]
Renders a small scene into the frame buffer, as a 3D application would.

  --size WxH             the image's size in pixels (900x600)
  --output FILE          also write the render to a .tnimg or .exr file
  --exr LAYOUT           scanline (the default), multipart, or tiled, which shows no image
  --whole-image          write the file in one piece when the render ends
  --resumable            go on from a partial output file, and leave one when interrupted
  --layers FILE.kelml    start with this layer tree
  --state DIR            keep preferences, scene settings and the history here
  --screenshot FILE.png  save the window once the render is on screen
  --exit-after-render    leave when the first render has ended
  --no-window            render without a window or a display, then leave
  --help                 show this text
)";
}

TUtils::ErrorChain Options::parse(QStringList arguments)
{
    bool noWindow = false;
    QString sizeText = "900x600";
    QString layoutText = "scanline";
    stateFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/kelm_host";

    const QMap<QString, bool*> switches = {
        {"--whole-image", &wholeImage},
        {"--resumable", &resumable},
        {"--exit-after-render", &exitAfterRender},
        {"--no-window", &noWindow},
        {"--help", &help},
    };
    const QMap<QString, QString*> values = {
        {"--size", &sizeText}, {"--output", &output},     {"--exr", &layoutText},
        {"--layers", &layers}, {"--state", &stateFolder}, {"--screenshot", &screenshot},
    };
    const QMap<QString, ExrLayout> layouts = {
        {"scanline", ExrLayout::ScanLine},
        {"multipart", ExrLayout::MultiPart},
        {"tiled", ExrLayout::Tiled},
    };

    // A later option overrides an earlier one of the same name. The word after a value option is
    // taken as it is, even if it starts with dashes.
    while (!arguments.isEmpty()) {
        const QString name = arguments.takeFirst();
        if (switches.contains(name))
            *switches[name] = true;
        else if (!values.contains(name))
            return refuse("unknown option " + name + "; try --help");
        else if (arguments.isEmpty())
            return refuse(name + " needs a value");
        else
            *values[name] = arguments.takeFirst();
    }

    size = parseSize(sizeText);
    // An unknown name yields the zero value here, ScanLine, and is refused further down.
    exrLayout = layouts.value(layoutText);
    window = !noWindow;
    // The usage text says that `--no-window` leaves after the render, so it implies this switch.
    exitAfterRender |= noWindow;
    stateFolder = QFileInfo(stateFolder).absoluteFilePath();

    if (size.isEmpty())
        return refuse("--size needs a form such as 900x600, not " + sizeText);
    if (!layouts.contains(layoutText))
        return refuse("--exr takes scanline, multipart or tiled, not " + layoutText);
    if (!output.isEmpty() && !output.endsWith(".tnimg") && !output.endsWith(".exr"))
        return refuse("--output needs a name that ends in .tnimg or .exr");
    if (output.isEmpty() && (resumable || wholeImage))
        return refuse("--resumable and --whole-image need --output");
    if (noWindow && !screenshot.isEmpty())
        return refuse("--screenshot needs a window");
    return {};
}

} // namespace host
