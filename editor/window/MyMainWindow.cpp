/*
 * Dialog that shows the host's image planes, lists the installed filters and previews the selected
 * one through MyImageData and the filter module, then applies it at full size on OK. The
 * constructor sets up image data, folders, module, widgets, connections and the last-used filter;
 * start-up then calls doPreProcessing, which marks the window ready and may replay a recorded
 * settings block. Undo and redo requests leave through requestUndoRedo to the image data's
 * parameter history. Only finish, reached from OK, Cancel or a failed start, lets the window
 * close, leaving the result in m_errorCode.
 */
#include "MyMainWindow.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include "HVFiltersAndEffectsModule.h"
#include "HvDialogs.h"
#include "HvFilterSettingsRules.h"
#include "HvPreviewView.h"
#include "HvProgressBar.h"
#include "HvSettings.h"
#include "HvSettingsBlockBridge.h"
#include "HvTraceLog.h"
#include "MyImageData.h"

namespace {

const int kProgressDone = 100000;
const int kPanelWidth = 210;
const int kStatusMilliseconds = 2000;

// Markers ("begin", "end") go out as the log writes any marker; numbers as numbers.
template <typename Value>
void trace(const char *message, const Value &value)
{
    if (HvTraceLog *log = HvTraceLog::current())
        log->trace(message, value);
}

// Engine progress callback: the context is the window that set up the record, and it always
// returns 1.
int32_t progressFunction(int32_t portion, int32_t total, void *context)
{
    static_cast<MyMainWindow *>(context)->updateProgressBar(portion, total);
    return 1;
}

bool isGrey(int imageTypeCode)
{
    return imageTypeCode == 16 || imageTypeCode == 32;
}

} // namespace

// Without a settings block from the caller the window works on a copy of the stand-alone defaults.
// The view image exists only when the planes pass imageReady, and each missing-folder message is
// shown modally before the module is made from the folders.
MyMainWindow::MyMainWindow(uint8_t *plane0, uint8_t *plane1, uint8_t *plane2, int rowBytes, int width,
                           int height, int imageTypeCode, const HvFilterSettings *settings, QWidget *parent)
    : QDialog(parent, Qt::Window)
    , m_planes {plane0, plane1, plane2}
    , m_rowBytes(rowBytes)
    , m_width(width)
    , m_height(height)
    , m_imageTypeCode(imageTypeCode)
    , m_filterSettings(settings ? *settings : HvFilterSettings::standAloneDefaults())
{
    trace("HQ-MainWindow::MainWindow()", "begin");
    setObjectName(QStringLiteral("MyMainWindow"));
    setWindowTitle(tr("Halvane Glint Effects"));

    m_imageData = std::make_unique<MyImageData>(this);
    if (imageReady()) {
        // One ARGB32 picture at full image size, which the image data draws into and the preview
        // shows.
        m_viewImage = QImage(m_width, m_height, QImage::Format_ARGB32);
        m_imageData->setup(m_planes[0], m_planes[1], m_planes[2], m_rowBytes, m_imageTypeCode, m_width, m_height,
                           &m_viewImage);
    }

    m_folders = HvInstallFolders::fromRegistry();
    for (const QString &text : qAsConst(m_folders.missing)) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("HalvaneGlintEffects"), text, QMessageBox::Ok, this);
        HvDialogs::exec(box);
    }
    m_module = std::make_unique<HVFiltersAndEffectsModule>(this, m_folders.filters, m_folders.plugins,
                                                           m_folders.masks);
    // The image data drives the module for its runs, so it gets it before any filter is selected.
    m_imageData->setFilterModule(m_module.get());
    m_filters = m_module->filterList();

    // Widgets must exist before setupConnections wires them and before the list is filled.
    buildUserInterface();
    trace("Setup Connections begin", "begin");
    setupConnections();
    trace("Setup Connections end", "end");

    fillFilterList();
    if (imageReady() && m_filterList->count() > 0) {
        // A stored index outside the list falls back to row 0.
        const int row = rowForIndex(QSettings().value(QLatin1String(HvSettings::lastUsedFilterIndex), 0).toInt());
        selectRow(row);
    }
    trace("HQ-MainWindow::mainWindow()  - end", "end");
}

// QObject deletes child widgets only after this body has run, which is why the reset here comes
// first.
MyMainWindow::~MyMainWindow()
{
    // The module's panel lives in this window's widgets; the module goes before them.
    m_module.reset();
}

// Grey types need only plane 0; rows must hold 2 bytes per pixel, so a 100 pixel wide image needs
// rowBytes of at least 200.
bool MyMainWindow::imageReady() const
{
    return m_planes[0] && (isGrey(m_imageTypeCode) || (m_planes[1] && m_planes[2])) && m_width > 0 && m_height > 0
        && m_rowBytes >= 2 * m_width;
}

void MyMainWindow::buildUserInterface()
{
    m_view = new HvPreviewView(this);
    m_view->setViewImage(m_viewImage.isNull() ? nullptr : &m_viewImage);

    m_filterList = new QListWidget(this);
    m_filterList->setObjectName(QStringLiteral("filterList"));
    m_filterList->setFixedWidth(220);

    m_rightPanel = new QWidget(this);
    m_rightPanel->setFixedWidth(kPanelWidth + 20);
    m_rightLayout = new QVBoxLayout(m_rightPanel);
    m_rightLayout->setContentsMargins(0, 0, 0, 0);

    m_progressBar = new HvProgressBar(this);
    m_statusLabel = new QLabel(this);
    QFont italic = m_statusLabel->font();
    italic.setPointSize(12);
    italic.setItalic(true);
    m_statusLabel->setFont(italic);
    m_statusLabel->hide();
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);

    // Filter list, preview column with progress bar and status line, and parameter panel side by
    // side, with OK and Cancel below.
    auto *centre = new QVBoxLayout;
    centre->addWidget(m_view, 1);
    centre->addWidget(m_progressBar);
    centre->addWidget(m_statusLabel);
    auto *row = new QHBoxLayout;
    row->addWidget(m_filterList);
    row->addLayout(centre, 1);
    row->addWidget(m_rightPanel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addWidget(m_buttons);

    // Single-shot with a one-second interval: each resize restarts it, so the refit happens a
    // second after the last resize.
    m_resizeTimer = new QTimer(this);
    m_resizeTimer->setSingleShot(true);
    m_resizeTimer->setInterval(1000);
}

void MyMainWindow::setupConnections()
{
    connect(m_module.get(), &HVFiltersAndEffectsModule::filterProcessingDone, m_imageData.get(),
            &MyImageData::handleFilterDone);
    connect(m_module.get(), &HVFiltersAndEffectsModule::filterUIUpdated, this, &MyMainWindow::handleFilterUIChanged);
    connect(m_module.get(), &HVFiltersAndEffectsModule::updateProgressBar, this, &MyMainWindow::updateProgressBar);
    connect(m_module.get(), &HVFiltersAndEffectsModule::showUserInfo, this, &MyMainWindow::showUserInfo);
    connect(m_imageData.get(), &MyImageData::filterDone, this, &MyMainWindow::onFilterDone);
    connect(m_imageData.get(), &MyImageData::updateView, this, &MyMainWindow::updateView);
    connect(m_imageData.get(), &MyImageData::modeChanged, this, &MyMainWindow::doModeChanged);
    connect(this, &MyMainWindow::modeChange, m_imageData.get(), &MyImageData::modeChange);
    // Every undo or redo code the window emits goes straight to the image data's parameter
    // history.
    connect(this, &MyMainWindow::requestUndoRedo, m_imageData.get(), &MyImageData::paramHistoryRequest);
    connect(m_resizeTimer, &QTimer::timeout, this, &MyMainWindow::handleResizeTimerEvent);
    connect(m_filterList, &QListWidget::itemClicked, this, &MyMainWindow::filterItemSelected);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &MyMainWindow::okClicked);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &MyMainWindow::cancelClicked);
}

void MyMainWindow::fillFilterList()
{
    // The map's order (by name) is the list's order, so a recorded row names the same filter
    // as long as the installed filters stay the same.
    for (auto it = m_filters.constBegin(); it != m_filters.constEnd(); ++it)
        m_filterList->addItem(it.key());
}

int MyMainWindow::rowForIndex(int index) const
{
    // Example: index 7 with 5 filters listed gives 0.
    return index >= 0 && index < m_filterList->count() ? index : 0;
}

void MyMainWindow::selectRow(int row)
{
    // setCurrentRow does not emit itemClicked, so the selection handler is called directly.
    m_filterList->setCurrentRow(row);
    filterItemSelected(m_filterList->item(row));
}

void MyMainWindow::filterAtIndexSelected(int index)
{
    // Unlike rowForIndex, an out-of-range index changes nothing.
    if (index >= 0 && index < m_filterList->count())
        selectRow(index);
}

void MyMainWindow::replaceParameterFrame()
{
    // The frame owns its layout and the controls the panel built into them.
    delete m_panelFrame;
    // A fresh frame and layout for each filter, appended to the end of the right panel's layout.
    m_panelLayout = new QVBoxLayout;
    m_panelLayout->setContentsMargins(3, 3, 3, 3);
    m_panelLayout->setAlignment(Qt::AlignTop);
    m_panelFrame = new QFrame(m_rightPanel);
    m_panelFrame->setFrameShape(QFrame::StyledPanel);
    m_panelFrame->setLayout(m_panelLayout);
    m_rightLayout->addWidget(m_panelFrame);
}

void MyMainWindow::filterItemSelected(QListWidgetItem *item)
{
    // A null item or an image that is not ready leaves the current filter and its panel untouched.
    if (!item || !imageReady())
        return;
    // The previous filter's controls go first, so the new panel is built into an empty frame.
    replaceParameterFrame();
    m_currentFilterName = item->text();
    m_currentFilterFile = m_filters.value(m_currentFilterName);
    m_module->setupFilter(m_currentFilterFile);
    m_filterList->setToolTip(m_module->filterInfo().about);

    // While this flag is false doViewChanged starts no run, so setting the region cannot start one
    // for a filter still being set up.
    m_filterSelected = false;
    setPreviewRegion();
    m_filterSelected = true;

    // The module is given the record's address, so the record lives in a member; it is refilled
    // for each filter.
    m_progressRecord = {kProgressDone, kProgressDone, &progressFunction, this, 0};
    m_module->setProgressRecord(&m_progressRecord);
    m_module->buildPanel(m_panelFrame, m_panelLayout, kPanelWidth);

    applyMaskToolRule();
    m_imageData->setupIOImages();
    // Before doPreProcessing sets m_ready no preview is shown here; start-up shows it itself.
    if (m_ready)
        showFilterPreview();
}

void MyMainWindow::setPreviewRegion()
{
    // The preview shows the whole image; its decimation follows the fit to the window.
    QRect region = m_view->visibleRect();
    m_imageData->setInRectDec(region, m_view->decimation());
}

void MyMainWindow::applyMaskToolRule()
{
    // Only the first parameter of type masktools gets the stored brush size, or the default when
    // none is stored, and then the search stops.
    const ParameterGroupMap groups = m_module->parameterGroups();
    for (auto g = groups.constBegin(); g != groups.constEnd(); ++g) {
        for (auto p = g.value()->parameters.constBegin(); p != g.value()->parameters.constEnd(); ++p) {
            if (p->type != QLatin1String("masktools"))
                continue;
            m_module->setParameterValueWithId(g.key(), p.key(),
                                              8, QSettings().value(QLatin1String(HvSettings::brushSize),
                                                                   HvSettings::defaultBrushSize).toInt());
            // The show/hide strokes start neutral once per image: a stroke shows or hides stars
            // from there.
            if (!m_starMaskInitialised && m_imageData->starMaskImage()) {
                m_imageData->starMaskImage()->fill(127);
                m_imageData->maskImage()->fill(127);
                m_starMaskInitialised = true;
            }
            return;
        }
    }
}

void MyMainWindow::showFilterPreview()
{
    // Empties the parameter history, resets masks and parameters, shows processed mode and records
    // the reset set as the new first entry.
    emit requestUndoRedo(0);
    m_imageData->setupIOImages();
    doResetAll();
    switchToAfter();
    emit requestUndoRedo(1);
}

void MyMainWindow::doResetAll()
{
    // Either mask image may not exist yet; each is filled only when present.
    if (QImage *mask = m_imageData->maskImage())
        mask->fill(127);
    if (QImage *strokes = m_imageData->starMaskImage())
        strokes->fill(127);
    m_imageData->setupIOImages();
    m_module->resetParameters(true);
    emit requestUndoRedo(1);
}

void MyMainWindow::switchToAfter()
{
    m_previewMode = HvImageData::Processed;
    QRect whole = m_view->visibleRect();
    // The visible rect, here always the whole image, is redrawn in processed mode.
    emit modeChange(whole, HvImageData::Processed);
}

void MyMainWindow::doViewChanged()
{
    trace("HQ-MainWindow::doViewChanged()", "begin");
    // A run starts only after start-up, in processed mode, with a filter fully selected;
    // onFilterDone clears the busy cursor.
    if (m_ready && m_previewMode == HvImageData::Processed && m_filterSelected) {
        setCursor(Qt::BusyCursor);
        m_imageData->doFilter(m_currentFilterFile);
    }
    trace("HQ-MainWindow::doViewChanged() - end", QVariant(m_ready));
}

void MyMainWindow::onFilterDone()
{
    unsetCursor();
}

void MyMainWindow::handleFilterUIChanged()
{
    // Every panel change records the new set as one history entry; onFilterDone clears the busy
    // cursor.
    setCursor(Qt::BusyCursor);
    emit requestUndoRedo(1);
}

bool MyMainWindow::doPreProcessing(int showMode)
{
    trace("HQ-MainWindow::doPreProcessing()", "begin");
    // A missing image or image data that is not ready ends the window at once with code 1.
    if (!imageReady() || !m_imageData->isReady()) {
        finish(1);
        trace("HQ-MainWindow::doPreProcessing()", "end");
        return false;
    }
    // Mode 1 is a normal start on the last used filter; the flag stays false during the selection
    // so no run starts.
    if (showMode == 1) {
        m_replay = false;
        if (m_filterList->count() > 0) {
            m_filterSelected = false;
            selectRow(rowForIndex(QSettings().value(QLatin1String(HvSettings::lastUsedFilterIndex), 0).toInt()));
            m_filterSelected = true;
        }
    } else {
        // A play-back selects the recorded filter, by its name when the list has it: rows move
        // when filters are added or removed, and the last used filter may be another one.
        std::vector<std::string> names;
        for (int row = 0; row < m_filterList->count(); ++row)
            names.push_back(m_filterList->item(row)->text().toStdString());
        // A negative row means the recorded filter is not listed, and the current selection stays.
        const int row = HvFilterSettingsRules::rowToReplay(m_filterSettings, names);
        if (row >= 0)
            selectRow(row);
        // Mode 2 applies the block and runs the filter at once; any other mode only marks a
        // replay, whose block is applied on OK.
        if (showMode == 2) {
            m_replay = false;
            HvSettingsBlockBridge::apply(m_filterSettings, *m_module);
            setCursor(Qt::BusyCursor);
            m_imageData->doFilter(m_currentFilterFile);
            switchToAfter();
        } else {
            m_replay = true;
        }
    }
    // Set only now, so the selections above showed no preview themselves.
    m_ready = true;
    // Without presets, a normal start shows the selected filter's defaults, processed.
    if (showMode == 1 && m_filterSelected)
        showFilterPreview();
    trace("HQ-MainWindow::doPreProcessing()", "end");
    return true;
}

bool MyMainWindow::deferredWhileRunning(void (MyMainWindow::*action)())
{
    // OK or Cancel pressed while a preview runs arrives through the engine's progress
    // callback: the run is asked to stop, and the action waits until it has unwound.
    const auto state = m_module->stateMachine().state();
    // Outside a run nothing is deferred and the caller acts at once.
    if (state != HvProcessingStateMachine::Processing && state != HvProcessingStateMachine::Cancelling)
        return false;
    m_module->stateMachine().feed(HvProcessingStateMachine::CancelRequested);
    // The action is posted again; if the run is still unwinding it defers itself once more, until
    // the state leaves Processing and Cancelling.
    QTimer::singleShot(0, this, action);
    return true;
}

void MyMainWindow::okClicked()
{
    if (deferredWhileRunning(&MyMainWindow::okClicked))
        return;
    trace("HQ-MainWindow::okClicked()", "begin");
    // A replay sends the recorded block to the module; otherwise the current row, name and
    // parameters are recorded into the block.
    if (m_replay)
        HvSettingsBlockBridge::apply(m_filterSettings, *m_module);
    else
        HvSettingsBlockBridge::record(m_filterSettings, m_filterList->currentRow(), m_currentFilterName,
                                      m_module->parameterGroups());
    m_imageData->setupFullIOImages(true);
    // The full-size run needs the memory more than the preview does.
    m_view->setViewImage(nullptr);
    m_viewImage = QImage();

    bool success = m_applied;
    if (!m_applied) {
        setCursor(Qt::BusyCursor);
        const int code = m_module->doFilter(m_currentFilterFile);
        // Success needs the run to return 1 and the copy of the output into the input to return 1
        // as well.
        success = code == 1 && m_imageData->copyHVPImageOutToIn() == 1;
        if (code != 1)
            trace("HQ-MyImageData::doFilter() - Error ", QVariant(code));
        unsetCursor();
    }
    saveWindowSettings();
    // 0 reports success and -1 a failed run; Cancel and a failed start give 1.
    finish(success ? 0 : -1);
    trace("HQ-MainWindow::okClicked()", "end");
}

void MyMainWindow::cancelClicked()
{
    if (deferredWhileRunning(&MyMainWindow::cancelClicked))
        return;
    saveWindowSettings();
    finish(1);
}

void MyMainWindow::saveWindowSettings()
{
    QSettings settings;
    // Read back at the next start through rowForIndex, which falls back to row 0 when the row is
    // out of range.
    settings.setValue(QLatin1String(HvSettings::lastUsedFilterIndex), m_filterList->currentRow());
    settings.setValue(QLatin1String(HvSettings::lastUsedFilter), m_currentFilterName);
    settings.setValue(QLatin1String(HvSettings::geometry), saveGeometry());
}

void MyMainWindow::finish(int code)
{
    m_errorCode = code;
    // Must be set before close(), or closeEvent would ignore the close.
    m_closingAllowed = true;
    close();
}

void MyMainWindow::updateProgressBar(int value, int maximum)
{
    m_progressBar->report(value, maximum);
}

void MyMainWindow::showUserInfo(QString message)
{
    showStatus(message, true);
}

void MyMainWindow::showStatus(const QString &message, bool timed)
{
    m_statusLabel->setText(message);
    // An untimed message only replaces the text; it is seen only if the label is already showing.
    if (timed) {
        m_statusLabel->show();
        QTimer::singleShot(kStatusMilliseconds, this, &MyMainWindow::hideStatusTip);
    }
}

void MyMainWindow::hideStatusTip()
{
    m_statusLabel->hide();
}

void MyMainWindow::updateView(QRect &rect)
{
    m_view->imageChanged(rect);
}

void MyMainWindow::doModeChanged(QRect &rect)
{
    m_view->imageChanged(rect);
}

QImage *MyMainWindow::previewViewImage(int view)
{
    // Only view 0 exists, and only while the view image is allocated; okClicked frees it.
    return view == 0 && !m_viewImage.isNull() ? &m_viewImage : nullptr;
}

int MyMainWindow::previewViewMode(int) const
{
    // Every view index gets the single preview's mode.
    return m_previewMode;
}

void MyMainWindow::repaintPreviewView(int, const QRect &imageRect)
{
    m_view->imageChanged(imageRect);
}

void MyMainWindow::loadPresetValues(PresetItem *)
{
    // No presets panel yet, so no thumbnail run asks for preset values.
}

void MyMainWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Before start-up ends no refit is scheduled.
    if (m_ready)
        m_resizeTimer->start();
}

void MyMainWindow::handleResizeTimerEvent()
{
    // A new fit may call for another decimation: the preview is made again for it.
    const int before = m_imageData->inDec();
    // Example: a 2000 pixel wide image shown 500 wide has decimation 4; widened to 700 it becomes
    // 2 and the preview runs again, while a resize that keeps 4 runs nothing.
    setPreviewRegion();
    if (m_imageData->inDec() != before)
        doViewChanged();
}

void MyMainWindow::keyPressEvent(QKeyEvent *event)
{
    // Return picks the current filter while the list has the focus, rather than pressing OK.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_filterList->hasFocus()) {
        filterItemSelected(m_filterList->currentItem());
        return;
    }
    QDialog::keyPressEvent(event);
}

bool MyMainWindow::temporaryPan(bool)
{
    // Nothing to pan until the window has zoomable canvases; the key stays with the focused widget.
    return false;
}

bool MyMainWindow::imageInteractionActive() const
{
    return false;
}

void MyMainWindow::closeEvent(QCloseEvent *event)
{
    // The title-bar close does nothing: only OK and Cancel end the window.
    if (m_closingAllowed)
        event->accept();
    else
        event->ignore();
}

void MyMainWindow::reject()
{
    // Escape would close the dialog behind start-up's back; Cancel is the way out.
    if (m_closingAllowed)
        QDialog::reject();
}
