/*
 * Tests how the filters module finds filter scripts. The module walks its filters folder and every
 * subfolder, evaluates each ".js" file, and records that file under the name the script assigns to
 * HV.filtername. The tests cover unscrambling of stored script bytes, suffix matching, scripts
 * that set no name, duplicate names, script errors reported with path and line, and the warning
 * when nothing is found. EngineFixture supplies a temporary filters folder, writes scripts into it
 * and collects the engine's messages as strings of a title, a bar and the text.
 */
#include <QtTest>

#include "EngineFixture.h"
#include "HVFilterLoader.h"
#include "HVFiltersAndEffectsModule.h"
#include "HvScriptKey.h"

class TestFilterLoader : public QObject
{
    Q_OBJECT

private slots:
    void unscrambleUndoesTheStoredBytes()
    {
        // Each byte of plain goes through hvScrambleByte into one QChar; unscrambling must give
        // back the text exactly, escapes and punctuation included.
        const QByteArray plain = "HV.filtername = \"\\u00e9 x\"; // 0-9 ~";
        QString stored;
        for (char c : plain)
            stored += QChar(hvScrambleByte(uchar(c)));
        QCOMPARE(HVFilterLoader::unscrambleScript(stored), QString::fromLatin1(plain));
        // Every byte value comes back as itself, including those above 127.
        QString all;
        for (int b = 0; b < 256; ++b)
            all += QChar(b);
        // Unscrambling twice must return all 256 values unchanged, so the function is its own
        // inverse over the byte range.
        QCOMPARE(HVFilterLoader::unscrambleScript(HVFilterLoader::unscrambleScript(all)), all);
        QVERIFY(HVFilterLoader::unscrambleScript(QString(QChar('A'))) != QString(QChar('A')));
    }

    // Matching is case-sensitive and applies to files only. "c.JS", "d.txt" and the directory
    // "folder.js" are skipped, while "b.js" two levels down is found. Keys are the names the
    // scripts set, not file names.
    void scansSubfoldersBySuffix()
    {
        EngineFixture fx;
        const QString a = fx.writeScript("a.js", "HV.filtername = 'A';");
        const QString b = fx.writeScript("deeper/still/b.js", "HV.filtername = 'B';");
        fx.writeScript("c.JS", "HV.filtername = 'C';");
        fx.writeScript("d.txt", "HV.filtername = 'D';");
        fx.writeScript("folder.js/e.txt", "HV.filtername = 'E';");
        HVFiltersAndEffectsModule module(nullptr, fx.filtersFolder(), QString(), QString());
        const QMap<QString, QFileInfo> filters = module.filterList();
        // QMap keeps its keys sorted, so this order does not depend on the order of the scan.
        QCOMPARE(filters.keys(), (QStringList{"A", "B"}));
        QCOMPARE(filters["A"].absoluteFilePath(), a);
        QCOMPARE(filters["B"].absoluteFilePath(), b);
        QVERIFY(fx.takeMessages().isEmpty());
    }

    // A script that never sets HV.filtername adds no entry and removes none.
    void aScriptWithoutANameReplacesNothing()
    {
        EngineFixture fx;
        const QString named = fx.writeScript("named.js", "HV.filtername = 'Named';");
        fx.writeScript("anonymous.js", "HV.about = 'no name here';");
        fx.writeScript("sub/anonymous2.js", "var x = 1;");
        HVFiltersAndEffectsModule module(nullptr, fx.filtersFolder(), QString(), QString());
        const QMap<QString, QFileInfo> filters = module.filterList();
        QCOMPARE(filters.keys(), QStringList{"Named"});
        QCOMPARE(filters["Named"].absoluteFilePath(), named);
    }

    void laterScriptOfTheSameNameWins()
    {
        EngineFixture fx;
        fx.writeScript("one.js", "HV.filtername = 'Same';");
        fx.writeScript("two.js", "HV.filtername = 'Same';");
        fx.writeScript("x/three.js", "HV.filtername = 'Same';");
        // The expected winner is the last ".js" file in QDirIterator's own order, so the test
        // fixes no directory order; the module is expected to walk the folder the same way.
        QString last;
        QDirIterator it(fx.filtersFolder(), QDirIterator::Subdirectories);
        while (it.hasNext())
            if (it.next().endsWith(".js"))
                last = it.fileInfo().absoluteFilePath();
        HVFiltersAndEffectsModule module(nullptr, fx.filtersFolder(), QString(), QString());
        QCOMPARE(module.filterList().value("Same").absoluteFilePath(), last);
    }

    void scriptErrorsAreShownWithPathAndLine()
    {
        EngineFixture fx;
        const QString broken = fx.writeScript("broken.js", "HV.filtername = 'Broken';\n\n\n\nvar = ;\n");
        const QString thrower = fx.writeScript("thrower.js", "HV.filtername = 'Thrower';\nnoSuchFunction();\n");
        HVFiltersAndEffectsModule module(nullptr, fx.filtersFolder(), QString(), QString());
        QStringList messages = fx.takeMessages();
        // The two messages arrive in scan order, which is not fixed. Sorting the full strings puts
        // "broken.js" before "thrower.js".
        messages.sort();
        QCOMPARE(messages.size(), 2);
        QVERIFY2(messages[0].startsWith("QtScript|" + broken + ":5: SyntaxError"), qPrintable(messages[0]));
        QVERIFY2(messages[1].startsWith("QtScript|" + thrower + ":2: ReferenceError"), qPrintable(messages[1]));
        // A syntax error evaluates nothing; a run-time error comes after the name was set.
        QCOMPARE(module.filterList().keys(), QStringList{"Thrower"});
    }

    // Both a folder that does not exist and no folder at all must find nothing and warn once.
    void noFiltersWarns_data()
    {
        QTest::addColumn<bool>("folderGiven");
        QTest::newRow("missing folder") << true;
        QTest::newRow("no folder at all") << false;
    }
    void noFiltersWarns()
    {
        QFETCH(bool, folderGiven);
        EngineFixture fx;
        // An unknown folder must not mean the working directory, which may well hold scripts.
        const QString cwd = QDir::currentPath();
        // The working directory becomes the filters folder that holds "here.js", so a module
        // falling back to the current directory would find 'Here'.
        QDir::setCurrent(fx.filtersFolder());
        fx.writeScript("here.js", "HV.filtername = 'Here';");
        const QString folder = folderGiven ? fx.filtersFolder() + "/none" : QString();
        HVFiltersAndEffectsModule module(nullptr, folder, QString(), QString());
        // The directory is restored before the checks, because a failing QVERIFY returns at once
        // and would leave the process in the fixture's folder.
        QDir::setCurrent(cwd);
        QVERIFY(module.filterList().isEmpty());
        QCOMPARE(fx.takeMessages(), QStringList{"Filter Engine|No valid filters were found !"});
    }
};

QTEST_MAIN(TestFilterLoader)
#include "tst_filterloader.moc"
