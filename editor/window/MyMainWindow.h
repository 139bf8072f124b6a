#ifndef MYMAINWINDOW_H
#define MYMAINWINDOW_H

#include <QDialog>

#include <cstdint>

#include "HvFilterSettings.h"

class QDialogButtonBox;
class HvFitImageView;

// The editor's window. It works on the three planes start-up hands it (signed 16-bit samples
// 0..32767) and ends only through OK, Cancel or a refused start, each of which sets the result
// code start-up reads. For now it shows the image and offers OK and Cancel; OK leaves the
// planes as they are.
class MyMainWindow : public QDialog
{
    Q_OBJECT

public:
    MyMainWindow(uint8_t *plane0, uint8_t *plane1, uint8_t *plane2, int rowBytes, int width, int height,
                 int imageTypeCode, const HvFilterSettings *settings, QWidget *parent = nullptr);

    // Called once by start-up; false when the run cannot go on (the window has closed itself).
    bool doPreProcessing(int showMode);

    // 0 after OK, 1 after Cancel or a refused start, -1 while undecided or after a failed run.
    int errorCode() const { return m_errorCode; }
    const HvFilterSettings &filterSettings() const { return m_filterSettings; }

    // The Space key as the temporary pan key, called by the application object; returns whether
    // the key is taken.
    virtual bool temporaryPan(bool pressed);
    virtual bool imageInteractionActive() const;

    HvFitImageView *imageView() const { return m_view; }

public slots:
    void okClicked();
    void cancelClicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    bool imageReady() const;
    void finish(int code);

    uint8_t *m_planes[3];
    int m_rowBytes;
    int m_width;
    int m_height;
    int m_imageTypeCode;
    HvFilterSettings m_filterSettings;
    int m_errorCode = -1;
    bool m_closingAllowed = false;
    HvFitImageView *m_view;
    QDialogButtonBox *m_buttons;
};

#endif
