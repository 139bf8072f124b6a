#ifndef FILTERINFO_H
#define FILTERINFO_H

#include <QString>
#include <QStringList>

// The descriptive properties a filter script assigned, as the rest of the editor reads them.
struct FilterInfo {
    QString filterName;
    QString provider;
    QString url;
    QString email;
    QString about;
    QStringList genres;
    QStringList effectsUsed;
    qint32 allowTuning = 0;
    qint32 formatSupport = 0;
    qint32 needsInputMask = 0;
    qint32 zoomSupport = 0;
};

#endif
