/*
 * Stands in for the window: every view image starts black with mode 0, and each progress, repaint
 * and preset call is logged as one text line in `calls`, in call order.
 */
#include "FakeHost.h"

FakeHost::FakeHost(int width, int height, int views)
{
    for (int i = 0; i < views; ++i) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::black);
        viewImages << image;
        viewModes << 0;
    }
}

void FakeHost::updateProgressBar(int portion, int total)
{
    calls << QStringLiteral("progress %1/%2").arg(portion).arg(total);
}

void FakeHost::repaintPreviewView(int view, const QRect &r)
{
    // A repaint of view 0 over QRect(10, 10, 60, 40) logs "repaint 0 10,10 60x40".
    calls << QStringLiteral("repaint %1 %2,%3 %4x%5").arg(view).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

void FakeHost::loadPresetValues(PresetItem *item)
{
    lastPreset = item;
    calls << QStringLiteral("preset");
}
