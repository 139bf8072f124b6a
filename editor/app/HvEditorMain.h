#ifndef HVEDITORMAIN_H
#define HVEDITORMAIN_H

#include <QCoreApplication>

// The editor program: common start-up, then hand-off mode (no arguments) or stand-alone mode
// (an image file). Returns the process exit code: 0, -1 after a reported failure, -2 when the
// image-processing context cannot be made.
class HvEditorMain
{
    Q_DECLARE_TR_FUNCTIONS(HvEditorMain)

public:
    static int run(int &argc, char **argv);
};

#endif
