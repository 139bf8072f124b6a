#include "HvMessageBox.h"

#include <QMessageBox>

namespace {
HvMessageBox::Handler &handler()
{
    static HvMessageBox::Handler h;
    return h;
}
} // namespace

void HvMessageBox::show(Icon icon, QWidget *parent, const QString &title, const QString &text)
{
    if (handler()) {
        handler()(icon, title, text);
        return;
    }
    switch (icon) {
    case Information:
        QMessageBox::information(parent, title, text, QMessageBox::Ok);
        break;
    case Warning:
        QMessageBox::warning(parent, title, text, QMessageBox::Ok);
        break;
    case Critical:
        QMessageBox::critical(parent, title, text, QMessageBox::Ok);
        break;
    }
}

void HvMessageBox::setHandler(Handler h)
{
    handler() = std::move(h);
}
