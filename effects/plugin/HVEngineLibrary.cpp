/*
 * Loads the engine library on a handle's first load() call. It first tries the bare name through
 * the system search, then the lib*.so file in the folder of the binary holding this code. The
 * outcome of that single attempt is kept: later calls only report isLoaded(), and a failing engine
 * call unloads the handle.
 */
#include "HVEngineLibrary.h"

#include <dlfcn.h>

#include <QDir>
#include <QFileInfo>

#include "HVEffectInterface.h"

namespace {

const char kEngineName[] = "hviglint10";

// The folder of the binary this code is part of (the plug-in, or a program linking it).
QString ownFolder()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&ownFolder), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

} // namespace

HVEngineLibrary::HVEngineLibrary()
    : m_library(QString::fromLatin1(kEngineName))
{
}

bool HVEngineLibrary::load()
{
    if (m_tried)
        return m_library.isLoaded();
    m_tried = true;
    if (m_library.load())
        return true;
    const QString folder = ownFolder();
    if (folder.isEmpty())
        return false;
    m_library.setFileName(QDir(folder).filePath(QStringLiteral("lib%1.so").arg(QLatin1String(kEngineName))));
    return m_library.load();
}

int HVEngineLibrary::handleImProcReturnCode(int code)
{
    if (code == 1)
        return HV_STATUS_SUCCESS;
    m_library.unload();
    return code == 0 ? HV_STATUS_STOPPED : HV_STATUS_ENGINE_FAILURE;
}
