/*
 * Checks the rules that move values between a filter panel and an HvFilterSettings block. record
 * writes a filter index, a name and parameter values into a block. positionText formats a centre
 * point. assignments lists the values a block hands to the Star Filter panel. rowToReplay picks
 * the list row that a recorded block should select. Most tests start from a block whose slots
 * already hold recognisable values, so any slot that record does not touch shows up unchanged.
 */
#include "HvFilterSettingsRules.h"

#include <QtTest>


namespace {

// A slider carries only a number, and record stores it in the next unused numbers slot.
HvPanelParameter slider(double v)
{
    HvPanelParameter p;
    p.kind = HvPanelParameter::Slider;
    p.value = v;
    return p;
}

// A list carries only its chosen text, and record stores it in the next unused text slot.
HvPanelParameter list(const std::string &choice)
{
    HvPanelParameter p;
    p.kind = HvPanelParameter::List;
    p.choice = choice;
    return p;
}

// A colour picker is recorded as text, so 255, 0, 12 becomes "RGB(255, 0, 12)".
HvPanelParameter colour(int r, int g, int b)
{
    HvPanelParameter p;
    p.kind = HvPanelParameter::ColourPicker;
    p.red = r;
    p.green = g;
    p.blue = b;
    return p;
}

// A centre point is recorded as text in the form that positionText produces.
HvPanelParameter centre(double x, double y)
{
    HvPanelParameter p;
    p.kind = HvPanelParameter::CentreSelect;
    p.x = x;
    p.y = y;
    return p;
}

// A default-constructed parameter takes neither a number slot nor a text slot. The slider after it
// in recordTakesSlotsInPanelOrder still lands in numbers[1].
HvPanelParameter other()
{
    return HvPanelParameter();
}

// A block whose every number and text says it was there before.
HvFilterSettings previousBlock()
{
    // Host defaults fill in the name and the other fields first. Then every number becomes -1 - i
    // (-1, -2, ...) and every text becomes "old1", "old2" and so on, values that no parameter in
    // these tests produces.
    HvFilterSettings b = HvFilterSettings::hostDefaults();
    for (int i = 0; i < HvFilterSettings::kNumberCount; ++i)
        b.numbers[i] = -1.0 - i;
    for (int i = 0; i < HvFilterSettings::kTextCount; ++i)
        b.setText(i, "old" + std::to_string(i + 1));
    return b;
}

} // namespace

class TestHvFilterSettingsRules : public QObject
{
    Q_OBJECT

private slots:
    void recordTakesSlotsInPanelOrder();
    void recordKeepsWhatNoParameterTakes();
    void recordDropsParametersBeyondTheBlock();
    void positionText_data();
    void positionText();
    void starFilterBlockGivesItsValues();
    void otherFiltersGiveNothing();
    void rowToReplay_data();
    void rowToReplay();
};

// Numbers and texts fill two separate sequences, whatever the order in the panel. The three
// sliders take numbers 0 to 2, and the list, colour and centre take texts 0 to 2. The value 1.0 /
// 3 comes out as 0.333333, six significant digits.
void TestHvFilterSettingsRules::recordTakesSlotsInPanelOrder()
{
    HvFilterSettings b = previousBlock();
    HvFilterSettingsRules::record(b, 4, "Filter - Sparkle",
                                  {list("Combined"), slider(0.5), other(), colour(255, 0, 12), slider(75),
                                   centre(0.25, 1.0 / 3), slider(-2)});
    QCOMPARE(b.filterIndex, 4);
    QCOMPARE(b.filterNameText(), std::string("Filter - Sparkle"));
    QCOMPARE(b.numbers[0], 0.5);
    QCOMPARE(b.numbers[1], 75.0);
    QCOMPARE(b.numbers[2], -2.0);
    QCOMPARE(b.text(0), std::string("Combined"));
    QCOMPARE(b.text(1), std::string("RGB(255, 0, 12)"));
    QCOMPARE(b.text(2), std::string("POS(0.25, 0.333333)"));
}

void TestHvFilterSettingsRules::recordKeepsWhatNoParameterTakes()
{
    HvFilterSettings b = previousBlock();
    // Only numbers[0] and text(0) are taken. Every later number keeps its -1 - i value, and the
    // texts keep "old2" and "old4".
    HvFilterSettingsRules::record(b, 0, "Filter - Star Filter", {slider(9), list("Soft")});
    QCOMPARE(b.numbers[0], 9.0);
    for (int i = 1; i < HvFilterSettings::kNumberCount; ++i)
        QCOMPARE(b.numbers[i], -1.0 - i);
    QCOMPARE(b.text(0), std::string("Soft"));
    QCOMPARE(b.text(1), std::string("old2"));
    QCOMPARE(b.text(3), std::string("old4"));
}

// The 30 sliders and 6 lists exceed what the block can hold. numbers[i] == i for every slot, so
// surplus sliders are dropped rather than wrapped around. The name field keeps at most 99
// characters, so the 150-character name comes back cut to 99.
void TestHvFilterSettingsRules::recordDropsParametersBeyondTheBlock()
{
    std::vector<HvPanelParameter> panel;
    for (int i = 0; i < 30; ++i)
        panel.push_back(slider(i));
    for (int i = 0; i < 6; ++i)
        panel.push_back(list("choice" + std::to_string(i)));
    HvFilterSettings b = previousBlock();
    HvFilterSettingsRules::record(b, 1, std::string(150, 'n'), panel);
    for (int i = 0; i < HvFilterSettings::kNumberCount; ++i)
        QCOMPARE(b.numbers[i], double(i));
    QCOMPARE(b.text(3), std::string("choice3"));
    QCOMPARE(b.filterNameText(), std::string(99, 'n'));
}

// The expected text follows printf %g with six significant digits. 1234567 has exponent 6, which
// is not below the precision, so it turns into 1.23457e+06. 0.00001 has exponent -5, below -4, so
// it turns into 1e-05. 12.0 loses its trailing zeros and becomes "12".
void TestHvFilterSettingsRules::positionText_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << 0.5 << 0.75 << "POS(0.5, 0.75)";
    QTest::newRow("whole numbers") << 12.0 << 0.0 << "POS(12, 0)";
    QTest::newRow("six digits") << 0.123456789 << 2.0 / 3 << "POS(0.123457, 0.666667)";
    QTest::newRow("large and small") << 1234567.0 << 0.00001 << "POS(1.23457e+06, 1e-05)";
    QTest::newRow("negative") << -0.25 << -300.0 << "POS(-0.25, -300)";
}

void TestHvFilterSettingsRules::positionText()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(HvFilterSettingsRules::positionText(x, y)), text);
    // The same form Qt's general number format gives.
    QCOMPARE(QString("POS(%1, %2)").arg(QString::number(x, 'g', 6), QString::number(y, 'g', 6)), text);
}

// The Star Filter name yields 15 assignments in four numbered groups. The first two are texts,
// taken from text(0) and text(1). The remaining 13 are numbers taken in order from numbers[0] to
// numbers[12]: got[2] reads 100 and got[14] reads 112.
void TestHvFilterSettingsRules::starFilterBlockGivesItsValues()
{
    HvFilterSettings b = previousBlock();
    b.setFilterName("Filter - Star Filter");
    b.setText(0, "Halo");
    b.setText(1, "Cross");
    for (int i = 0; i < HvFilterSettings::kNumberCount; ++i)
        b.numbers[i] = 100 + i;
    const auto got = HvFilterSettingsRules::assignments(b);
    const char *expected[][2] = {
        {"1Star Settings", "Mode"}, {"1Star Settings", "Star Type"},
        {"2Main Adjustments", "Threshold"}, {"2Main Adjustments", "Luminance"}, {"2Main Adjustments", "Size"},
        {"2Main Adjustments", "Angle"}, {"2Main Adjustments", "Number of Points"}, {"2Main Adjustments", "Spread"},
        {"3Color Adjustments", "Saturation"}, {"3Color Adjustments", "Temperature"},
        {"3Color Adjustments", "RainBow Strength"}, {"3Color Adjustments", "RainBow Frequency"},
        {"4Additional Effects", "Secondary Points"}, {"4Additional Effects", "Glow"},
        {"4Additional Effects", "Ring Flare"}};
    QCOMPARE(got.size(), sizeof expected / sizeof expected[0]);
    for (std::size_t i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].group, std::string(expected[i][0]));
        QCOMPARE(got[i].name, std::string(expected[i][1]));
        QCOMPARE(got[i].isText, i < 2);
    }
    QCOMPARE(got[0].text, std::string("Halo"));
    QCOMPARE(got[1].text, std::string("Cross"));
    QCOMPARE(got[2].number, 100.0);
    QCOMPARE(got[14].number, 112.0);
}

// The name must match exactly. "Filter - Star Filter " with a trailing space yields no
// assignments, just like a filter that has no rules.
void TestHvFilterSettingsRules::otherFiltersGiveNothing()
{
    HvFilterSettings b = HvFilterSettings::hostDefaults();
    b.setFilterName("Filter - Snowflake");
    QVERIFY(HvFilterSettingsRules::assignments(b).empty());
    b.setFilterName("Filter - Star Filter ");
    QVERIFY(HvFilterSettingsRules::assignments(b).empty());
}

// A name found in the list wins over the stored index: Star Filter is in row 2 although the index
// is 0. A name that is missing falls back to the index, but only when 0 <= index < 3. Otherwise
// the result is -1.
void TestHvFilterSettingsRules::rowToReplay_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("row");
    QTest::newRow("name moved to another row") << "Filter - Star Filter" << 0 << 2;
    QTest::newRow("name at its index") << "Filter - Sparkle" << 1 << 1;
    QTest::newRow("name gone: the index") << "Filter - Removed" << 1 << 1;
    QTest::newRow("name gone, index beyond the list") << "Filter - Removed" << 3 << -1;
    QTest::newRow("name gone, negative index") << "Filter - Removed" << -1 << -1;
}

void TestHvFilterSettingsRules::rowToReplay()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(int, row);
    HvFilterSettings b = HvFilterSettings::hostDefaults();
    b.setFilterName(name.toStdString());
    b.filterIndex = index;
    const std::vector<std::string> list{"Filter - Cross Screen", "Filter - Sparkle", "Filter - Star Filter"};
    QCOMPARE(HvFilterSettingsRules::rowToReplay(b, list), row);
}

QTEST_APPLESS_MAIN(TestHvFilterSettingsRules)
#include "tst_HvFilterSettingsRules.moc"
