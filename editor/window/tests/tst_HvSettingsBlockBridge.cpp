// The settings block filled from and applied to the filter module's parameters.

#include <QtTest>

#include "HvSettingsBlockBridge.h"

namespace {

// Builds a parameter record from the only fields the bridge reads in this test; the name stays
// empty, because the map key alone places the record.
ParameterRecord record(const QString &type, float minimum, float maximum, float value, const QString &choice = {})
{
    ParameterRecord p;
    p.type = type;
    p.minimum = minimum;
    p.maximum = maximum;
    p.currentValue = value;
    p.currentChoice = choice;
    return p;
}

} // namespace

class tst_HvSettingsBlockBridge : public QObject
{
    Q_OBJECT

private slots:
    void recordsInPanelOrder()
    {
        // Keys sort as the panel lists them: group counter, then parameter number.
        ParameterGroup first, second;
        // The colour picker carries red, green and blue in minimum, maximum and value, so 10, 20
        // and 30 come back as the text RGB(10, 20, 30).
        first.parameters.insert("1Size", record("slider", 0, 1, 0.25f));
        first.parameters.insert("2Tint", record("colorpicker", 10, 20, 30));
        // The mask tools entry takes neither a number nor a text slot: the next text lands in slot
        // 1 and the next slider in number 1.
        first.parameters.insert("3Brushes", record("masktools", 0, 0, 0));
        // The centre's two coordinates travel in minimum and maximum and come back as POS(0.125,
        // 0.5).
        second.parameters.insert("1Centre", record("centerselect", 0.125f, 0.5f, 0));
        second.parameters.insert("2Mode", record("list", 0, 0, 0, "Stars Only"));
        second.parameters.insert("3Glow", record("slider", 0, 1, 0.75f));
        ParameterGroupMap groups;
        groups.insert("1Look", &first);
        groups.insert("2Place", &second);

        HvFilterSettings block = HvFilterSettings::hostDefaults();
        // The record call has nothing for number 2 or text 3, so both must keep these values.
        block.numbers[2] = 9.0;
        block.setText(3, "kept");
        HvSettingsBlockBridge::record(block, 4, "Filter - Test", groups);
        QCOMPARE(block.filterIndex, 4);
        QCOMPARE(block.filterNameText(), std::string("Filter - Test"));
        QCOMPARE(block.numbers[0], 0.25);
        QCOMPARE(block.numbers[1], 0.75);
        QCOMPARE(block.numbers[2], 9.0);
        QCOMPARE(block.text(0), std::string("RGB(10, 20, 30)"));
        QCOMPARE(block.text(1), std::string("POS(0.125, 0.5)"));
        QCOMPARE(block.text(2), std::string("Stars Only"));
        QCOMPARE(block.text(3), std::string("kept"));
    }
};

QTEST_GUILESS_MAIN(tst_HvSettingsBlockBridge)
#include "tst_HvSettingsBlockBridge.moc"
