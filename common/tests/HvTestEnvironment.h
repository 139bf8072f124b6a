#ifndef HVTESTENVIRONMENT_H
#define HVTESTENVIRONMENT_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// Points the hand-off folder of this process (and of the processes it starts) at a fresh
// temporary folder, so tests never meet each other's or a real run's segments. The environment
// is restored on destruction.
class HvTestEnvironment
{
public:
    HvTestEnvironment();
    ~HvTestEnvironment();

    QString tempFolder() const { return m_dir.path(); }
    static QString baseFolder();
    static QString segmentFolder();

    // Turns the file trace on, into a documents folder inside the temporary folder; returns the
    // trace file's path.
    QString enableFileTrace();

private:
    void set(const char *name, const QByteArray &value);
    void unset(const char *name);
    void remember(const char *name);

    QTemporaryDir m_dir;
    struct Saved {
        QByteArray name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> m_saved;
};

#endif // HVTESTENVIRONMENT_H
