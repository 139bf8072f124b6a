#ifndef HVFXOPTIONS_H
#define HVFXOPTIONS_H

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The command line of hvfx:
//   hvfx IN OUT EFFECT [key=value ...] [--mask FILE] [--second FILE] [--custom-mask FILE]
//        [--depth 8|16] [--repeat N]
class HvfxOptions
{
public:
    // Throws HvfxError (exit code Usage) for a command line it cannot take.
    static HvfxOptions parse(const QStringList &arguments);
    static QString usage();

    QString input;
    QString output;
    QString effect;
    QList<QPair<QString, float>> parameters;
    QString mask;        // grey mask file; empty: a mask of 255 everywhere
    QString second;      // second image of the two-image effects; empty: the input again
    QString customMask;  // the mask file the mask-loading effects read
    int depth = 0;       // 8 or 16 forces the records' precision; 0 follows the input file
    int repeat = 0;      // 0: run once and print no timing
};

#endif
