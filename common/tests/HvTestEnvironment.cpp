#include "HvTestEnvironment.h"

#include "HvSharedFolder.h"

HvTestEnvironment::HvTestEnvironment()
    : m_oldTmp(qgetenv("TMP"))
    , m_oldUser(qgetenv("USERNAME"))
    , m_hadTmp(qEnvironmentVariableIsSet("TMP"))
    , m_hadUser(qEnvironmentVariableIsSet("USERNAME"))
{
    qputenv("TMP", m_dir.path().toLocal8Bit());
    qputenv("USERNAME", "hvtester");
}

HvTestEnvironment::~HvTestEnvironment()
{
    if (m_hadTmp)
        qputenv("TMP", m_oldTmp);
    else
        qunsetenv("TMP");
    if (m_hadUser)
        qputenv("USERNAME", m_oldUser);
    else
        qunsetenv("USERNAME");
}

QString HvTestEnvironment::baseFolder()
{
    return QString::fromStdString(HvSharedFolder::baseFolder());
}

QString HvTestEnvironment::segmentFolder()
{
    return QString::fromStdString(HvSharedFolder::segmentFolder());
}
