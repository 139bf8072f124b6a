/*
 * Parses hvfx's command line in one pass. Options that take a value consume the following argument
 * through valueOf. The first three other arguments are IN, OUT and EFFECT, and any later ones must
 * be key=number settings. Every refusal throws HvfxError with exit code Usage and the usage text
 * appended.
 */
#include "HvfxOptions.h"

#include "HvfxError.h"

namespace {

[[noreturn]] void refuse(const QString &text)
{
    throw HvfxError((text + QLatin1Char('\n') + HvfxOptions::usage()).toStdString(), HvfxError::Usage);
}

QString valueOf(const QStringList &arguments, int &index)
{
    // An option given as the last argument has no value and is refused.
    if (index + 1 >= arguments.size())
        refuse(arguments[index] + QStringLiteral(" needs a value."));
    // Pre-increment moves the caller's index onto the value, so the loop's own increment skips
    // past it.
    return arguments[++index];
}

} // namespace

QString HvfxOptions::usage()
{
    return QStringLiteral(
        "usage: hvfx IN OUT EFFECT [key=value ...] [--mask FILE] [--second FILE] [--custom-mask FILE]\n"
        "            [--depth 8|16] [--repeat N]\n"
        "  Runs one effect of the effect plug-in on the image IN and writes the result to OUT\n"
        "  (PNG, JPEG or TIFF, by OUT's suffix). key=value sets an effect parameter over its default.\n"
        "  --mask FILE         grey mask for the effect (default: 255 everywhere)\n"
        "  --second FILE       second image of two-image effects (default: IN)\n"
        "  --custom-mask FILE  mask file of the mask-loading effects\n"
        "  --depth 8|16        sample precision of the records (default: that of IN)\n"
        "  --repeat N          run N times and print the median times as the last line");
}

HvfxOptions HvfxOptions::parse(const QStringList &arguments)
{
    HvfxOptions options;
    QStringList positional;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--mask")) {
            options.mask = valueOf(arguments, i);
        } else if (argument == QLatin1String("--second")) {
            options.second = valueOf(arguments, i);
        } else if (argument == QLatin1String("--custom-mask")) {
            options.customMask = valueOf(arguments, i);
        } else if (argument == QLatin1String("--depth")) {
            const QString depth = valueOf(arguments, i);
            if (depth != QLatin1String("8") && depth != QLatin1String("16"))
                refuse(QStringLiteral("--depth takes 8 or 16, not \"%1\".").arg(depth));
            options.depth = depth.toInt();
        } else if (argument == QLatin1String("--repeat")) {
            const QString count = valueOf(arguments, i);
            bool ok = false;
            options.repeat = count.toInt(&ok);
            // A failed toInt leaves ok false, and "0" or negative counts fail the bound, so repeat
            // is at least 1 once --repeat is given.
            if (!ok || options.repeat < 1)
                refuse(QStringLiteral("--repeat takes a count of at least 1, not \"%1\".").arg(count));
        } else if (argument.startsWith(QLatin1String("--"))) {
            refuse(QStringLiteral("Unknown option %1.").arg(argument));
        } else if (positional.size() < 3) {
            positional << argument;
        } else {
            const int equals = argument.indexOf(QLatin1Char('='));
            bool ok = false;
            // equals > 0 needs a non-empty key: "radius=2.5" gives radius and 2.5, while "=3",
            // "radius" and "radius=x" all leave ok false and are refused.
            const float value = equals > 0 ? argument.mid(equals + 1).toFloat(&ok) : 0.0f;
            if (!ok)
                refuse(QStringLiteral("\"%1\" is not a parameter setting key=number.").arg(argument));
            // Settings keep command-line order, and a repeated key is kept twice.
            options.parameters.append({argument.left(equals), value});
        }
    }
    if (positional.size() < 3)
        refuse(QStringLiteral("IN, OUT and EFFECT are needed."));
    options.input = positional[0];
    options.output = positional[1];
    // Lowercased, so "Blur" and "blur" name the same effect.
    options.effect = positional[2].toLower();
    return options;
}
