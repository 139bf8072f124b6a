// The hvfx program as a user runs it: refusals, engine failures and timed runs.
#include <QtTest>

#include <cstring>

#include "HvImageFile.h"
#include "HvRasterImage.h"

namespace {

// exitCode stays -1 when the process times out or does not exit normally, so those runs fail any
// exit-code comparison.
struct Outcome {
    int exitCode = -1;
    QString output;
    QString errors;
};

// Samples are i × 37 truncated to a byte. In a 16-bit image both bytes of each sample are set this
// way.
HvRasterImage colourImage(int width, int height, int bits)
{
    HvRasterImage image;
    image.allocate(width, height, 3, bits);
    for (size_t i = 0; i < image.samples().size(); ++i)
        image.samples()[i] = uint8_t(i * 37);
    // A few highlights for the effects that look for them.
    for (int y = 2; y < height; y += 8)
        std::memset(image.row(y) + 3 * (width / 2) * (bits / 8), 0xFF, 3 * (bits / 8));
    image.metadata.format = HvImageFileFormat::Png;
    return image;
}

} // namespace

class HvfxProgramTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusesWithoutWriting_data();
    void refusesWithoutWriting();
    void engineFailureIsReported_data();
    void engineFailureIsReported();
    void runsTheStarFilter_data();
    void runsTheStarFilter();
    void repeatPrintsMedianTimes();

private:
    QString path(const QString &name) const { return m_folder.filePath(name); }
    Outcome run(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    bool engineHas(const char *function) const;

    QTemporaryDir m_folder;
};

void HvfxProgramTest::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // A 40 x 30 image at 8 and at 16 bits, plus a 10 x 10 image that only the size-mismatch rows
    // use.
    HvImageFile::write(colourImage(40, 30, 8), path("in8.png").toStdString());
    HvImageFile::write(colourImage(40, 30, 16), path("in16.png").toStdString());
    HvImageFile::write(colourImage(10, 10, 8), path("small.png").toStdString());
    // corrupt.png holds bytes the reader must refuse; the "input corrupt" row checks the error
    // names this file.
    QFile corrupt(path("corrupt.png"));
    QVERIFY(corrupt.open(QIODevice::WriteOnly));
    corrupt.write("\x89PNG\r\n\x1a\n but then nothing of a PNG");
}

Outcome HvfxProgramTest::run(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(HV_HVFX), arguments);
    Outcome outcome;
    // Waits at most 120 seconds. A timeout or an abnormal exit returns the default outcome.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return outcome;
    outcome.exitCode = process.exitCode();
    outcome.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    outcome.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return outcome;
}

bool HvfxProgramTest::engineHas(const char *function) const
{
    // Loads the engine library from HV_BIN_DIR and checks that it exports the named function.
    // Tests that need a real effect skip when it does not.
    QLibrary engine(QDir(qEnvironmentVariable("HV_BIN_DIR")).filePath(QStringLiteral("libhviglint10.so")));
    return engine.load() && engine.resolve(function);
}

void HvfxProgramTest::refusesWithoutWriting_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // Usage refusals exit with 2; failures reading or matching files exit with 1.
    QTest::newRow("unknown effect") << QStringList{"in8.png", "out.png", "sparkle"} << 2
                                    << "Unknown effect \"sparkle\"";
    QTest::newRow("unknown key names the keys")
        << QStringList{"in8.png", "out.png", "temperature", "kelvin=3000"} << 2
        << "The effect \"temperature\" has no parameter \"kelvin\". Its parameters: destTemp.";
    QTest::newRow("output format unknown") << QStringList{"in8.png", "out.bmp", "starfilter"} << 2
                                           << "Cannot tell the format of";
    QTest::newRow("input missing") << QStringList{"none.png", "out.png", "starfilter"} << 1 << "Cannot open";
    QTest::newRow("input corrupt") << QStringList{"corrupt.png", "out.png", "starfilter"} << 1 << "corrupt.png";
    QTest::newRow("mask of another size") << QStringList{"in8.png", "out.png", "starfilter", "--mask", "small.png"}
                                          << 1 << "is 10 x 10, the image 40 x 30";
    QTest::newRow("second image of another size")
        << QStringList{"in8.png", "out.png", "blend", "--second", "small.png"} << 1 << "is 10 x 10";
}

void HvfxProgramTest::refusesWithoutWriting()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // Only names ending in .png or .bmp are moved into the temporary folder; the effect name is
    // left alone.
    for (QString &argument : arguments)
        if (argument.endsWith(QLatin1String(".png")) || argument.endsWith(QLatin1String(".bmp")))
            argument = path(argument);

    const Outcome outcome = run(arguments);
    QCOMPARE(outcome.exitCode, exitCode);
    QVERIFY2(outcome.errors.contains(message), qPrintable(outcome.errors));
    // Each refusal happens before anything is written, so neither output file exists afterwards.
    QVERIFY(!QFile::exists(path("out.png")));
    QVERIFY(!QFile::exists(path("out.bmp")));
}

void HvfxProgramTest::engineFailureIsReported_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // The code is what the engine is told to answer, and the message checks the status hvfx
    // reports for it: code 7 must surface as status 6 with the engine's error text, and code 0 as
    // status 14.
    QTest::newRow("failure") << "7" << "failed with status 6 (engine failure): star threshold out of range";
    QTest::newRow("stopped") << "0" << "failed with status 14 (stopped)";
    // A success code with the output record left zeroed makes hvfx fail when it converts that
    // record back to a file.
    QTest::newRow("success without an image") << "1" << "reported success but returned no valid image";
}

void HvfxProgramTest::engineFailureIsReported()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    // The stand-in engine, found first by name, answers the programmed code and fills nothing.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(HV_STANDIN_DIR));
    environment.insert(QStringLiteral("HV_STANDIN_CODES"), QStringLiteral("hvStarFilter=") + code);
    environment.insert(QStringLiteral("HV_STANDIN_ERROR"), QStringLiteral("star threshold out of range"));

    const Outcome outcome = run({path("in8.png"), path("out.png"), QStringLiteral("starfilter")}, environment);
    // Every engine failure exits with 1 and leaves no output file.
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.errors.contains(message), qPrintable(outcome.errors));
    QVERIFY(!QFile::exists(path("out.png")));
}

void HvfxProgramTest::runsTheStarFilter_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("bits");
    QTest::newRow("8-bit") << "in8.png" << QStringList{} << "out8.png" << 8;
    QTest::newRow("16-bit stays 16-bit") << "in16.png" << QStringList{} << "out16.tif" << 16;
    // --depth sets the written depth in either direction for PNG output.
    QTest::newRow("16-bit forced to 8") << "in16.png" << QStringList{"--depth", "8"} << "forced8.png" << 8;
    QTest::newRow("8-bit forced to 16") << "in8.png" << QStringList{"--depth", "16"} << "forced16.png" << 16;
    // JPEG output is 8 bits even from a 16-bit input without --depth.
    QTest::newRow("JPEG is 8-bit") << "in16.png" << QStringList{} << "out.jpg" << 8;
}

void HvfxProgramTest::runsTheStarFilter()
{
    if (!engineHas("hvStarFilter"))
        QSKIP("the engine has no hvStarFilter yet");
    QFETCH(QString, input);
    QFETCH(QStringList, options);
    QFETCH(QString, output);
    QFETCH(int, bits);

    // Extra options follow the settings, which works because the parser accepts any order.
    const Outcome outcome = run(QStringList{path(input), path(output), QStringLiteral("starfilter"),
                                            QStringLiteral("threshold=0.5"), QStringLiteral("length=0.2"),
                                            QStringLiteral("intensity=1")}
                                + options);
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.errors));
    const HvRasterImage written = HvImageFile::read(path(output).toStdString());
    QCOMPARE(written.width(), 40);
    QCOMPARE(written.height(), 30);
    QCOMPARE(written.colourChannels(), 3);
    QCOMPARE(written.bitsPerSample(), bits);
}

void HvfxProgramTest::repeatPrintsMedianTimes()
{
    if (!engineHas("hvStarFilter"))
        QSKIP("the engine has no hvStarFilter yet");
    const Outcome outcome = run({path("in8.png"), path("timed.png"), QStringLiteral("starfilter"),
                                 QStringLiteral("--repeat"), QStringLiteral("3")});
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.errors));
    // The timing line is taken as the last line of standard output.
    const QStringList lines = outcome.output.trimmed().split(QLatin1Char('\n'));
    const QRegularExpression timing(QStringLiteral("^effect_ms=([0-9.]+) copy_ms=([0-9.]+) ratio=([0-9.]+)$"));
    const QRegularExpressionMatch match = timing.match(lines.last());
    QVERIFY2(match.hasMatch(), qPrintable(lines.last()));
    const double effectMs = match.captured(1).toDouble();
    const double copyMs = match.captured(2).toDouble();
    QVERIFY(effectMs > 0);
    // The ratio is compared only when the copy took at least 0.01 ms, because smaller times
    // printed to three decimals make effect / copy too coarse. The tolerance allows 1% plus 0.01
    // for rounding the printed ratio.
    if (copyMs >= 0.01)
        QVERIFY(qAbs(match.captured(3).toDouble() - effectMs / copyMs) <= 0.01 * effectMs / copyMs + 0.01);
    // Timed runs still write the output file.
    QVERIFY(QFile::exists(path("timed.png")));
}

QTEST_GUILESS_MAIN(HvfxProgramTest)
#include "tst_hvfxprogram.moc"
