#ifndef HVSETTINGS_H
#define HVSETTINGS_H

#include <QByteArray>
#include <QString>

// The editor's stored settings: every key with the default its readers pass. Each read opens
// its own short-lived QSettings (organisation and application names set by start-up), so a
// value written by one part is seen by the next reader.
class HvSettings
{
public:
    static constexpr char useHalvaneStyle[] = "USE_HALVANE_STYLE";              // int 0/1, default 1
    static constexpr char enableTooltip[] = "ENABLE_TOOLTIP";                   // int 0/1, default 1
    static constexpr char enableAutoUpdate[] = "ENABLE_AUTOUPD";                // int 0/1, see below
    static constexpr char showPresetPreviewAtStartup[] = "SHOW_PRESET_PREVIEW_AT_STARTUP"; // bool, true
    static constexpr char thumbViewOn[] = "THUMBVIEW_ON";                       // bool, true
    static constexpr char lastAutoUpdate[] = "LAST_AUTOUPD";                    // "yyyyMMdd"
    static constexpr char geometry[] = "geometry";                             // byte array, empty
    static constexpr char rightPanelHidden[] = "rightPanelHidden";              // bool, false
    static constexpr char leftPanelHidden[] = "leftPanelHidden";                // bool, true
    static constexpr char brushSize[] = "brushSize";                           // int, 100
    static constexpr char lastUsedFilter[] = "LAST_USED_FILTER";                // text, written only
    static constexpr char lastUsedFilterIndex[] = "LastUsedFilterIndex";        // int, 0
    static constexpr char bgColor[] = "BG_COLOR";                              // colour, written only

    static constexpr int defaultFlag = 1;                 // the three 0/1 keys as the dialog reads them
    static constexpr bool defaultAutoUpdateForCheck = false; // the update check's own default
    static constexpr char defaultLastAutoUpdate[] = "20100101";
    static constexpr int defaultBrushSize = 100;

    // Read as booleans where the editor acts on them: any non-zero stored number counts as on.
    static bool halvaneStyleOn();
    static bool tooltipsOn();
    static bool hasGeometry();

    // The dialog's integer reading: checked only for exactly 1.
    static int flag(const char *key);
    static bool boolean(const char *key, bool defaultValue);
    static void setValue(const char *key, int value);
    static void setValue(const char *key, bool value);
};

#endif
