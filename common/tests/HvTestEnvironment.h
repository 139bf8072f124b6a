#ifndef HVTESTENVIRONMENT_H
#define HVTESTENVIRONMENT_H

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Points the hand-off folder of this process (and of the processes it starts) at a fresh
// temporary folder, so tests never meet each other's or a real run's segments.
class HvTestEnvironment
{
public:
    HvTestEnvironment();
    ~HvTestEnvironment();

    QString tempFolder() const { return m_dir.path(); }
    static QString baseFolder();
    static QString segmentFolder();

private:
    QTemporaryDir m_dir;
    QByteArray m_oldTmp;
    QByteArray m_oldUser;
    bool m_hadTmp;
    bool m_hadUser;
};

#endif // HVTESTENVIRONMENT_H
