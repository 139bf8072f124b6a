// `cmake --install` gives a working installation: layout, registry store, link, desktop entry,
// and a program that finds its libraries there.

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "HvEditorProcessRun.h"

class tst_HvInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void layout();
    void registryStoreNamesTheInstallation();
    void desktopEntryStartsTheProgram();
    void installedProgramFindsItsLibraries();

private:
    // Builds a path relative to the install prefix.
    QString file(const QString &relative) const { return m_prefix.filePath(relative); }
    QByteArray contents(const QString &relative) const
    {
        QFile f(file(relative));
        // A missing or unreadable file gives an empty array, so the comparisons fail instead of
        // erroring.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A folder name with a space and a quote, which the store must escape.
    QTemporaryDir m_root;
    // Set in initTestCase to the quoted folder name inside m_root.
    QDir m_prefix;
};

void tst_HvInstall::initTestCase()
{
    m_prefix = QDir(m_root.filePath(QStringLiteral("my \"apps\"")));
    QProcess install;
    // HV_CMAKE_COMMAND and HV_BUILD_DIR are string macros from the build; the install runs once
    // for all tests.
    install.start(QStringLiteral(HV_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(HV_BUILD_DIR), QStringLiteral("--prefix"),
                   m_prefix.path()});
    // The install gets two minutes, and a failure shows cmake's standard error.
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
}

void tst_HvInstall::layout()
{
    for (const char *path : {"lib/halvaneglinteffects/hvglinteffects_x64", "lib/halvaneglinteffects/libhvImageIO.so",
                             "lib/halvaneglinteffects/libhviglint10.so", "lib/halvaneglinteffects/hvregistry.reg",
                             "share/halvaneglinteffects/Filters", "share/halvaneglinteffects/Presets",
                             "share/halvaneglinteffects/Masks",
                             "share/icons/hicolor/256x256/apps/halvaneglinteffects.png"})
        QVERIFY2(QFileInfo::exists(file(path)), path);
    // bin must hold a symbolic link, not a copy; comparing canonical paths checks that it resolves
    // to the program in lib.
    const QFileInfo link(file(QStringLiteral("bin/hvglinteffects_x64")));
    QVERIFY(link.isSymLink());
    QCOMPARE(link.canonicalFilePath(), QFileInfo(file("lib/halvaneglinteffects/hvglinteffects_x64")).canonicalFilePath());
}

void tst_HvInstall::registryStoreNamesTheInstallation()
{
    // Each double quote in the prefix appears as backslash-quote inside the store's quoted values.
    const QString root = m_prefix.path().replace('"', QStringLiteral("\\\""));
    // The whole store is compared byte for byte: an App Paths entry with the program and its
    // folder, and an InstallPath entry naming the share folder.
    const QByteArray expected =
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\hvglinteffects_x64.exe]\n"
        "@=\"" + root.toUtf8() + "/lib/halvaneglinteffects/hvglinteffects_x64\"\n"
        "\"Path\"=\"" + root.toUtf8() + "/lib/halvaneglinteffects\"\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Halvane Labs\\Halvane Glint Effects\\InstallPath]\n"
        "@=\"" + root.toUtf8() + "/share/halvaneglinteffects\"\n";
    QCOMPARE(contents(QStringLiteral("lib/halvaneglinteffects/hvregistry.reg")), expected);
}

void tst_HvInstall::desktopEntryStartsTheProgram()
{
    const QByteArray entry = contents(QStringLiteral("share/applications/halvaneglinteffects.desktop"));
    QVERIFY(entry.startsWith("[Desktop Entry]\n"));
    QVERIFY(entry.contains("\nIcon=halvaneglinteffects\n"));
    // The quotes in the folder name are escaped inside the quoted argument.
    const QByteArray program = file(QStringLiteral("bin/hvglinteffects_x64")).toUtf8().replace('"', "\\\"");
    QVERIFY2(entry.contains("\nExec=\"" + program + "\" %f\n"), entry.constData());
}

void tst_HvInstall::installedProgramFindsItsLibraries()
{
    // Runs through the bin link with the runner's clean environment, so LD_LIBRARY_PATH plays no
    // part in finding the libraries.
    const HvEditorProcessRun run = HvEditorProcessRun::run(
        file(QStringLiteral("bin/hvglinteffects_x64")),
        {QStringLiteral("/usr/share/doc/libsixel-examples/examples/images/pngsuite/corrupted/xs1n0g01.png")});
    QVERIFY(run.finished);
    // 255 is the exit code -1 seen as an unsigned byte.
    QCOMPARE(run.exitCode, 255);
    // Error 2004 comes from inside hvImageIO: the library was found beside the program.
    QVERIFY2(run.errors.contains(QStringLiteral("Cannot Load Image - Error Code: 2004")), qPrintable(run.errors));
}

QTEST_GUILESS_MAIN(tst_HvInstall)
#include "tst_HvInstall.moc"
