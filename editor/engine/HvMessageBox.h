#ifndef HVMESSAGEBOX_H
#define HVMESSAGEBOX_H

#include <QString>

class QWidget;

// The filter engine's message boxes: an icon, a title, a text and an OK button, shown through
// the editor's dialog seam (HvDialogs) so tests can answer them.
class HvMessageBox
{
public:
    enum Icon { Information, Warning, Critical };

    static void show(Icon icon, QWidget *parent, const QString &title, const QString &text);
};

#endif
