#ifndef HVSTYLE_H
#define HVSTYLE_H

#include <QProxyStyle>

// The dark application style, chosen at start-up by "USE_HALVANE_STYLE".
class HvStyle : public QProxyStyle
{
    Q_OBJECT

public:
    HvStyle();

    void polish(QPalette &palette) override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    using QProxyStyle::polish;
};

#endif
