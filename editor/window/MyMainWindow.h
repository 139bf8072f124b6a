#ifndef MYMAINWINDOW_H
#define MYMAINWINDOW_H

#include <QDialog>
#include <QFileInfo>
#include <QImage>
#include <QMap>

#include <cstdint>
#include <memory>

#include "HVPImage.h"
#include "HvFilterSettings.h"
#include "HvImageDataHost.h"
#include "HvInstallFolders.h"

class HVFiltersAndEffectsModule;
class HvPreviewView;
class HvProgressBar;
class MyImageData;
class QDialogButtonBox;
class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QTimer;
class QVBoxLayout;

// The editor's window. It works on the three planes start-up hands it (signed 16-bit samples
// 0..32767): the user picks a filter from the list, sees its preview, and ends with OK (the
// filter runs at full size into the planes) or Cancel. It ends only through OK, Cancel or a
// refused start, each of which sets the result code start-up reads.
class MyMainWindow : public QDialog, public HvImageDataHost
{
    Q_OBJECT

public:
    // Throws a text (const char *) when the image buffers cannot be built.
    MyMainWindow(uint8_t *plane0, uint8_t *plane1, uint8_t *plane2, int rowBytes, int width, int height,
                 int imageTypeCode, const HvFilterSettings *settings, QWidget *parent = nullptr);
    ~MyMainWindow() override;

    // Called once by start-up with the host's showDialog: 1 normal, 2 play back a recorded run
    // with the window, 0 play back without it (OK follows directly). False when the run cannot
    // go on (the window has closed itself).
    bool doPreProcessing(int showMode);

    // 0 after OK, 1 after Cancel or a refused start, -1 while undecided or after a failed run.
    int errorCode() const { return m_errorCode; }
    const HvFilterSettings &filterSettings() const { return m_filterSettings; }

    // The Space key as the temporary pan key, called by the application object; returns whether
    // the key is taken.
    virtual bool temporaryPan(bool pressed);
    virtual bool imageInteractionActive() const;

    QListWidget *filterListWidget() const { return m_filterList; }
    HvPreviewView *previewView() const { return m_view; }
    HvProgressBar *progressBar() const { return m_progressBar; }
    MyImageData *imageData() const { return m_imageData.get(); }
    HVFiltersAndEffectsModule *filterModule() const { return m_module.get(); }
    const HvInstallFolders &folders() const { return m_folders; }
    QString currentFilterName() const { return m_currentFilterName; }
    bool isReady() const { return m_ready; }

    // HvImageDataHost
    QWidget *imageDataWindow() override { return this; }
    QFileInfo currentFilterFile() const override { return m_currentFilterFile; }
    int previewViewCount() const override { return 1; }
    QImage *previewViewImage(int view) override;
    int previewViewMode(int view) const override;
    void repaintPreviewView(int view, const QRect &imageRect) override;
    void loadPresetValues(PresetItem *item) override;

signals:
    void modeChange(QRect &rect, int mode);
    void requestUndoRedo(int cmd);

public slots:
    void doViewChanged();
    void okClicked();
    void cancelClicked();
    void updateView(QRect &rect);
    void doModeChanged(QRect &rect);
    void handleFilterUIChanged();
    void updateProgressBar(int value, int maximum) override;
    void showUserInfo(QString message);
    void filterItemSelected(QListWidgetItem *item);
    void filterAtIndexSelected(int index);
    void onFilterDone();
    void doResetAll();
    void hideStatusTip();
    void handleResizeTimerEvent();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool imageReady() const;
    void buildUserInterface();
    void setupConnections();
    void fillFilterList();
    // The row to select for a stored index: row 0 when the index is not a row of the list.
    int rowForIndex(int index) const;
    void selectRow(int row);
    void replaceParameterFrame();
    void setPreviewRegion();
    void applyMaskToolRule();
    // Shows the selected filter from its defaults, processed.
    void showFilterPreview();
    void switchToAfter();
    void showStatus(const QString &message, bool timed);
    void saveWindowSettings();
    void finish(int code);
    // True when a filter run is under way: it is cancelled and `action` follows once it ends.
    bool deferredWhileRunning(void (MyMainWindow::*action)());

    uint8_t *m_planes[3];
    int m_rowBytes;
    int m_width;
    int m_height;
    int m_imageTypeCode;
    HvFilterSettings m_filterSettings;
    int m_errorCode = -1;
    bool m_closingAllowed = false;
    bool m_ready = false;
    bool m_filterSelected = false;
    bool m_applied = false;
    bool m_replay = false;
    bool m_starMaskInitialised = false;
    int m_previewMode = 0;
    HvInstallFolders m_folders;
    QString m_currentFilterName;
    QFileInfo m_currentFilterFile;
    QMap<QString, QFileInfo> m_filters;
    HVEngineProgress m_progressRecord {};

    QImage m_viewImage;
    std::unique_ptr<MyImageData> m_imageData;
    std::unique_ptr<HVFiltersAndEffectsModule> m_module;
    HvPreviewView *m_view = nullptr;
    QListWidget *m_filterList = nullptr;
    QWidget *m_rightPanel = nullptr;
    QVBoxLayout *m_rightLayout = nullptr;
    QVBoxLayout *m_panelLayout = nullptr;
    QFrame *m_panelFrame = nullptr;
    HvProgressBar *m_progressBar = nullptr;
    QLabel *m_statusLabel = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QTimer *m_resizeTimer = nullptr;
};

#endif
