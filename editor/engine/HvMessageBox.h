#ifndef HVMESSAGEBOX_H
#define HVMESSAGEBOX_H

#include <functional>

#include <QString>

class QWidget;

// The filter engine's message boxes (OK button only) go through here, so a test can answer
// them and see what they said instead of a person.
class HvMessageBox
{
public:
    enum Icon { Information, Warning, Critical };
    using Handler = std::function<void(Icon icon, const QString &title, const QString &text)>;

    static void show(Icon icon, QWidget *parent, const QString &title, const QString &text);
    // An empty handler puts the real boxes back.
    static void setHandler(Handler handler);
};

#endif
