/*
 * Tests the parts beneath CRegistry one at a time: HvRegistryFile parsing and writing the .reg
 * text, HvRegistryKey reading and writing one key of a store file, HvModuleFolder, and
 * HvRegistryLocation choosing the store path. Parse tests feed text with both line endings,
 * comment lines, stray spaces and every value form. They check the values and, for each malformed
 * form, the file:line: error. Save and key tests work on files in a temporary folder and reread
 * them with a fresh HvRegistryFile to see what reached the disk.
 */
#include <QtTest>

#include <sys/stat.h>

#include "HvModuleFolder.h"
#include "HvRegistryFile.h"
#include "HvRegistryKey.h"
#include "HvRegistryLocation.h"

class TestRegistryStore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Joins a file name onto the temporary folder.
    std::string path(const char *name) const { return (m_dir.path() + "/" + name).toStdString(); }
    // Replaces a file's whole content; the key tests use it to stand in for another writer between
    // open and write.
    static void writeText(const std::string &file, const QByteArray &text)
    {
        QFile f(QString::fromStdString(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

private slots:
    // Covers a CRLF line ending, a comment line, a blank line and a key line with a trailing
    // backslash. Also covers escaped quotes and backslashes, spaces around '=' and after commas,
    // hex dword 2A (42), an empty hex:, commas inside multi items, an empty last item, and a \n
    // escape.
    void parsesEveryValueForm()
    {
        HvRegistryFile file;
        std::string error;
        const std::string text =
            "; store\r\n"
            "\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test Key\\]\r\n"
            "@=\"/opt/a \\\"b\\\" \\\\c\"\r\n"
            "\"Count\" = dword:0000002A\n"
            "  \"Blob\"=hex:0a, ff,00\n"
            "\"Empty\"=hex:\n"
            "\"List\"=multi:\"one\",\"two, three\",\"\"\n"
            "\"Lines\"=\"a\\nb\"\n";
        QVERIFY2(file.parse(text, "t.reg", error), error.c_str());
        // findKey ignores case, and the stored path drops the trailing backslash of the key line.
        HvRegistryFile::Key *key = file.findKey("hkey_local_machine\\software\\TEST KEY");
        QVERIFY(key);
        QCOMPARE(key->path, std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\Test Key"));
        // Six values: the comment and blank lines add none.
        QCOMPARE(key->values.size(), size_t(6));
        const auto &v = key->values;
        QCOMPARE(v[0].name, std::string());
        QCOMPARE(v[0].text, std::string("/opt/a \"b\" \\c"));
        QCOMPARE(v[1].type, HV_REG_DWORD);
        QCOMPARE(v[1].number, 42u);
        QCOMPARE(v[2].type, HV_REG_BINARY);
        QCOMPARE(v[2].bytes, (std::vector<uint8_t>{0x0a, 0xff, 0x00}));
        QVERIFY(v[3].bytes.empty());
        QCOMPARE(v[4].strings, (std::vector<std::string>{"one", "two, three", ""}));
        QCOMPARE(v[5].text, std::string("a\nb"));
    }

    void rejectsMalformedLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("value before key") << QByteArray("\"a\"=\"b\"\n") << "t.reg:1: a value line before";
        QTest::newRow("unknown root") << QByteArray("[HKEY_NOWHERE\\x]\n") << "t.reg:1: unknown root";
        QTest::newRow("open section") << QByteArray("[HKEY_USERS\\x\n") << "t.reg:1: a key line";
        QTest::newRow("open quote") << QByteArray("[HKEY_USERS\\x]\n\"a\"=\"b\n") << "t.reg:2: the quoted text is not closed";
        QTest::newRow("no equals") << QByteArray("[HKEY_USERS\\x]\n\n\"a\" \"b\"\n") << "t.reg:3: '=' was expected";
        QTest::newRow("bad escape") << QByteArray("[HKEY_USERS\\x]\n\"a\"=\"\\q\"\n") << "t.reg:2: unknown escape";
        QTest::newRow("long dword") << QByteArray("[HKEY_USERS\\x]\n\"a\"=dword:123456789\n") << "t.reg:2: unexpected text";
        QTest::newRow("empty dword") << QByteArray("[HKEY_USERS\\x]\n\"a\"=dword:\n") << "t.reg:2: dword:";
        // "1" is a single hex digit, so this byte list is refused.
        QTest::newRow("odd hex") << QByteArray("[HKEY_USERS\\x]\n\"a\"=hex:1,22\n") << "t.reg:2: hex:";
        QTest::newRow("trailing text") << QByteArray("[HKEY_USERS\\x]\n@=\"a\" x\n") << "t.reg:2: unexpected text";
        QTest::newRow("unquoted") << QByteArray("[HKEY_USERS\\x]\n@=a\n") << "t.reg:2: a quoted text";
    }
    // A failed parse leaves no keys behind, so a half-read text never shows partial content.
    void rejectsMalformedLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        HvRegistryFile file;
        std::string error;
        QVERIFY(!file.parse(text.toStdString(), "t.reg", error));
        QVERIFY2(QString::fromStdString(error).startsWith(message), error.c_str());
        QVERIFY(file.keys().empty());
    }

    // Serializing, parsing and serializing again must give identical text. The values carry
    // quotes, a backslash, CR, LF and ';' in text, the full 32-bit dword, bytes 0 and 254, '=' and
    // quotes in a name, and an empty multi item; a key with no values must also survive.
    void serializeRoundTrips()
    {
        HvRegistryFile file;
        HvRegistryFile::Key &key = file.addKey("HKEY_CURRENT_USER\\A");
        HvRegistryValue s, d, b, m;
        s.text = "q\"\\\r\n;";
        d.name = "d";
        d.type = HV_REG_DWORD;
        d.number = 0xffffffffu;
        b.name = "b";
        b.type = HV_REG_BINARY;
        b.bytes = {0, 1, 254};
        m.name = "m=\"x\"";
        m.type = HV_REG_MULTI_SZ;
        m.strings = {"a,\"b\"", ""};
        // Values keep the order they were added, which the index checks below rely on.
        for (const HvRegistryValue &v : {s, d, b, m})
            HvRegistryFile::setValue(key, v);
        file.addKey("HKEY_USERS\\Empty");

        HvRegistryFile again;
        std::string error;
        QVERIFY2(again.parse(file.serialize(), "mem", error), error.c_str());
        QCOMPARE(again.serialize(), file.serialize());
        const auto &v = again.keys()[0].values;
        QCOMPARE(v[0].text, s.text);
        QCOMPARE(v[1].number, d.number);
        QCOMPARE(v[2].bytes, b.bytes);
        QCOMPARE(v[3].name, m.name);
        QCOMPARE(v[3].strings, m.strings);
        QCOMPARE(again.keys().size(), size_t(2));
    }

    // After save, the file keeps its 0640 mode and is the only file whose name starts with
    // mode.reg, so no side file is left behind.
    void saveReplacesAtomicallyAndKeepsMode()
    {
        const std::string file = path("mode.reg");
        writeText(file, "[HKEY_USERS\\x]\n@=\"old\"\n");
        QVERIFY(chmod(file.c_str(), 0640) == 0);
        HvRegistryFile store;
        std::string error;
        QVERIFY(store.load(file, error));
        HvRegistryValue v;
        v.text = "new";
        // "X" finds the file's "x": key lookup ignores case.
        HvRegistryFile::setValue(*store.findKey("HKEY_USERS\\X"), v);
        QVERIFY2(store.save(file, error), error.c_str());
        struct stat st;
        QVERIFY(stat(file.c_str(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), 0640);
        QCOMPARE(QDir(m_dir.path()).entryList(QStringList("mode.reg*"), QDir::Files), QStringList("mode.reg"));
        HvRegistryFile back;
        QVERIFY(back.load(file, error));
        QCOMPARE(back.keys()[0].values.size(), size_t(1));
        QCOMPARE(back.keys()[0].values[0].text, std::string("new"));
    }

    // Saving into folders that do not exist fails with an error naming the target path.
    void saveIntoMissingFolderFailsClearly()
    {
        HvRegistryFile store;
        std::string error;
        QVERIFY(!store.save(path("no/such/folder.reg"), error));
        QVERIFY2(error.find("no/such/folder.reg") != std::string::npos, error.c_str());
    }

    // write rereads the file at write time, so another writer's later value and the other keys
    // survive, and "A" replaces "a" because value names ignore case. If the file no longer parses,
    // write fails and leaves its bytes as they were.
    void keyWritesKeepOtherKeysAndNeverOverwriteDamage()
    {
        const std::string file = path("keys.reg");
        writeText(file, "[HKEY_LOCAL_MACHINE\\One]\n\"a\"=\"1\"\n[HKEY_LOCAL_MACHINE\\Two]\n\"b\"=\"2\"\n");
        HvRegistryKey key(file, HvRegRoot::LocalMachine, "ONE");
        std::string error;
        QVERIFY2(key.open(false, error), error.c_str());
        // One value as read at open; the "c" added below is not in it.
        QCOMPARE(key.values().size(), size_t(1));
        // Another writer adds a value while this key is open: it must survive our write.
        writeText(file, "[HKEY_LOCAL_MACHINE\\One]\n\"a\"=\"1\"\n\"c\"=\"3\"\n[HKEY_LOCAL_MACHINE\\Two]\n\"b\"=\"2\"\n");
        HvRegistryValue v;
        v.name = "A";
        v.text = "changed";
        QVERIFY2(key.write(v, error), error.c_str());
        HvRegistryFile back;
        QVERIFY(back.load(file, error));
        // Two values: the changed "a" and the other writer's "c".
        QCOMPARE(back.findKey("HKEY_LOCAL_MACHINE\\One")->values.size(), size_t(2));
        QCOMPARE(back.findKey("HKEY_LOCAL_MACHINE\\One")->values[0].text, std::string("changed"));
        QCOMPARE(back.findKey("HKEY_LOCAL_MACHINE\\Two")->values[0].text, std::string("2"));

        const QByteArray damaged = "[HKEY_LOCAL_MACHINE\\One]\n\"a\"=\"unterminated\n";
        writeText(file, damaged);
        QVERIFY(!key.write(v, error));
        QVERIFY2(error.find(":2:") != std::string::npos, error.c_str());
        QFile f(QString::fromStdString(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), damaged);
    }

    // Without create, opening a key in a missing file fails naming the file; with create, the file
    // and the key under HKEY_LOCAL_MACHINE are made, and a plain open then succeeds.
    void keyOpenAndCreate()
    {
        const std::string file = path("create.reg");
        HvRegistryKey key(file, HvRegRoot::LocalMachine, "SOFTWARE\\New");
        std::string error;
        QVERIFY(!key.open(false, error));
        QVERIFY2(error.find("create.reg") != std::string::npos, error.c_str());
        QVERIFY2(key.open(true, error), error.c_str());
        HvRegistryFile back;
        QVERIFY(back.load(file, error));
        QVERIFY(back.findKey("HKEY_LOCAL_MACHINE\\software\\new"));
        QVERIFY(key.open(false, error));
    }

    void moduleFolderIsTheExecutablesFolder()
    {
        // The folder is compared as a canonical path, so links in the executable's location are
        // resolved on both sides.
        QCOMPARE(QString::fromStdString(HvModuleFolder::path()),
                 QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath());
    }

    // Order: HV_REGISTRY_FILE when set; else an existing hvregistry.reg beside the executable;
    // with neither that file nor the system store present, the beside path is still chosen for a
    // new store. The variable and the beside file are restored afterwards.
    void storeLocationOrder()
    {
        const QByteArray saved = qgetenv("HV_REGISTRY_FILE");
        const std::string beside = HvModuleFolder::path() + "/hvregistry.reg";
        qputenv("HV_REGISTRY_FILE", "/some/where.reg");
        QCOMPARE(HvRegistryLocation::storePath(), std::string("/some/where.reg"));
        qunsetenv("HV_REGISTRY_FILE");
        if (!QFile::exists(HvRegistryLocation::systemStorePath()))
            QCOMPARE(HvRegistryLocation::storePath(), beside); // default for a new store
        writeText(beside, "");
        QCOMPARE(HvRegistryLocation::storePath(), beside);
        QFile::remove(QString::fromStdString(beside));
        // qgetenv gives a null array when the variable was unset, so only a variable that was set
        // is put back.
        if (!saved.isNull())
            qputenv("HV_REGISTRY_FILE", saved);
    }
};

QTEST_GUILESS_MAIN(TestRegistryStore)
#include "tst_registrystore.moc"
