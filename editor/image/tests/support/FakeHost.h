#ifndef FAKEHOST_H
#define FAKEHOST_H

#include <QStringList>
#include <QVector>

#include "HvImageDataHost.h"

// The window side of the image data, recording what it is asked: one or two view images of
// the image's size with their modes.
class FakeHost : public HvImageDataHost
{
public:
    FakeHost(int width, int height, int views = 1);

    QWidget *imageDataWindow() override { return nullptr; }
    QFileInfo currentFilterFile() const override { return filterFile; }
    void updateProgressBar(int portion, int total) override;
    int previewViewCount() const override { return viewImages.size(); }
    QImage *previewViewImage(int view) override { return &viewImages[view]; }
    int previewViewMode(int view) const override { return viewModes[view]; }
    void repaintPreviewView(int view, const QRect &imageRect) override;
    void loadPresetValues(PresetItem *item) override;

    QFileInfo filterFile{"/filters/star.js"};
    QVector<QImage> viewImages;
    QVector<int> viewModes;
    QStringList calls; // "progress a/b", "repaint v x,y wxh", "preset p"
    PresetItem *lastPreset = nullptr;
};

#endif
