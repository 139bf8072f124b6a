#ifndef HVCONVERSIONPROFILES_H
#define HVCONVERSIONPROFILES_H

#include "HVPImage.h"
#include "HvDisplayProfile.h"

class HvImProc;
class QWidget;

// The colour context of a conversion to a display image: the photo's own profile and the
// profile of the screen the window is on, read afresh each time since the window may have
// moved to another screen. Without X11 the screen counts as sRGB.
class HvConversionProfiles
{
public:
    // Stores the monitor profile into `context` (replacing the earlier one) and returns the
    // record over both profiles; the record is valid while `context` is unchanged.
    HVColorProfiles read(HvImProc &context, const QWidget *window);

private:
    static int screenIndex(const QWidget *window);

    HvDisplayProfile m_display;
};

#endif
