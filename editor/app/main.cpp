/*
 * The process entry only forwards its arguments and exit code through HvEditorMain::run.
 */
#include "HvEditorMain.h"

int main(int argc, char **argv)
{
    return HvEditorMain::run(argc, argv);
}
