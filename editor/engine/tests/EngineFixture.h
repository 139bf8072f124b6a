#ifndef ENGINEFIXTURE_H
#define ENGINEFIXTURE_H

#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include "HVPImage.h"

class HVFiltersAndEffectsModule;

// What the engine's tests share: scrambled script files in a temporary filters folder, message
// boxes answered and recorded, the test plug-in's call log, and small caller-owned images.
class EngineFixture
{
public:
    EngineFixture();
    ~EngineFixture();

    QString filtersFolder() const { return m_dir.path() + "/Filters"; }
    // The folder the test effect plug-in was built into.
    static QString pluginsFolder();
    // Writes `script` scrambled as the product stores it; returns the absolute path.
    QString writeScript(const QString &relativePath, const QByteArray &script) const;

    // Every box shown since the last call, as "title|text".
    QStringList takeMessages();
    static QStringList pluginLog(HVFiltersAndEffectsModule &module, const QString &effect = "copy");
    static void clearPluginLog(HVFiltersAndEffectsModule &module, const QString &effect = "copy");

    // A width x height image of one plane whose every sample is `value`; caller-owned.
    HVPImage *image(int width, int height, uint8_t value);

private:
    QTemporaryDir m_dir;
    QStringList m_messages;
    QVector<QByteArray *> m_pixels;
    QVector<HVPImage *> m_images;
};

#endif
