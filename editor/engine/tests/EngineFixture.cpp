/*
 * Sets up what the engine tests share: a temporary filters folder with scrambled scripts, a
 * message-box hook that records each box and presses OK, access to the test plug-in's 'log'
 * property, and images whose buffers it keeps alive. The constructor installs the hook and the
 * destructor clears it, so destroying one fixture removes the hook for any other live fixture too.
 */
#include "EngineFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include "HVEffectInterface.h"
#include "HVFiltersAndEffectsModule.h"
#include "HvDialogs.h"
#include "HvScriptKey.h"

EngineFixture::EngineFixture()
{
    // Created up front, so the folder exists even when no script has been written yet.
    QDir().mkpath(filtersFolder());
    HvDialogs::setMessageBoxAnswer([this](QMessageBox &box) {
        m_messages << box.windowTitle() + "|" + box.text();
        // Each box is stored as 'title|text', and returning OK closes it with no user.
        return box.button(QMessageBox::Ok);
    });
}

EngineFixture::~EngineFixture()
{
    // Clears the hook so later boxes do not reach a lambda that captures a destroyed fixture.
    HvDialogs::setMessageBoxAnswer(nullptr);
    qDeleteAll(m_images);
    qDeleteAll(m_pixels);
}

QString EngineFixture::pluginsFolder()
{
    return QCoreApplication::applicationDirPath() + "/engineplugins";
}

QString EngineFixture::writeScript(const QString &relativePath, const QByteArray &script) const
{
    const QString path = filtersFolder() + "/" + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray bytes = script;
    // Scrambles byte by byte with hvScrambleByte, the form in which the product stores scripts.
    for (char &c : bytes)
        c = char(hvScrambleByte(uchar(c)));
    QFile f(path);
    // If the file cannot be opened, nothing is written but the path is still returned.
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return QFileInfo(path).absoluteFilePath();
}

QStringList EngineFixture::takeMessages()
{
    const QStringList out = m_messages;
    m_messages.clear();
    return out;
}

static QObject *pluginObject(HVFiltersAndEffectsModule &module, const QString &effect)
{
    // Recovers the QObject that carries the dynamic 'log' property; when the cast fails, the
    // result is null and callers fall back to an empty log.
    return dynamic_cast<QObject *>(module.effect(effect));
}

QStringList EngineFixture::pluginLog(HVFiltersAndEffectsModule &module, const QString &effect)
{
    QObject *plugin = pluginObject(module, effect);
    return plugin ? plugin->property("log").toStringList() : QStringList();
}

void EngineFixture::clearPluginLog(HVFiltersAndEffectsModule &module, const QString &effect)
{
    if (QObject *plugin = pluginObject(module, effect))
        plugin->setProperty("log", QStringList());
}

HVPImage *EngineFixture::image(int width, int height, uint8_t value)
{
    // The pixels live in a QByteArray kept in m_pixels, so the plane stays valid until the fixture
    // is destroyed.
    auto *pixels = new QByteArray(width * height, char(value));
    auto *img = new HVPImage{};
    // One 8-bit plane with stride equal to width, so a 4 by 2 image uses 8 bytes.
    hvpWrapPlanes(img, HVP_LAYOUT_MASK8, reinterpret_cast<uint8_t *>(pixels->data()), nullptr, nullptr,
                  uint32_t(width), uint32_t(width), uint32_t(height));
    m_pixels << pixels;
    m_images << img;
    return img;
}
