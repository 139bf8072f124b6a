#include "HvStyle.h"

#include <QPalette>
#include <QStyleFactory>

HvStyle::HvStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows"))) {}

void HvStyle::polish(QPalette &palette)
{
    palette = QPalette(QColor(50, 50, 50));
    palette.setColor(QPalette::Base, QColor(88, 88, 88));
    palette.setColor(QPalette::Light, QColor(88, 88, 88));
    palette.setColor(QPalette::Highlight, QColor(66, 128, 255));
    palette.setColor(QPalette::Window, QColor(50, 50, 50));
}

int HvStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                       QStyleHintReturn *returnData) const
{
    // A left or middle click on a slider groove moves the handle straight to the click.
    if (hint == SH_Slider_AbsoluteSetButtons)
        return Qt::LeftButton | Qt::MiddleButton;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
