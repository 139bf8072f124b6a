/*
 * Shows a modal box with one OK button, mapping the engine's icon onto Qt's icon and running the
 * box through HvDialogs.
 */
#include "HvMessageBox.h"

#include <QMessageBox>

#include "HvDialogs.h"

void HvMessageBox::show(Icon icon, QWidget *parent, const QString &title, const QString &text)
{
    // Indexed by Icon, so this order must stay Information, Warning, Critical to match the enum.
    const QMessageBox::Icon kinds[] = {QMessageBox::Information, QMessageBox::Warning, QMessageBox::Critical};
    QMessageBox box(kinds[icon], title, text, QMessageBox::Ok, parent);
    HvDialogs::exec(box);
}
