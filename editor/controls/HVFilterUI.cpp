/*
 * Builds the header of a filter's parameter panel into a layout the caller passes, and keeps each
 * widget, layout and spacer it adds so the next build or the destructor can remove them.
 * buildPanel calls clear first, so it can be called again for another filter. Run status codes
 * become warning texts through statusText; status 14 is fed to the module's state machine instead.
 * resetParameters writes defaults back into the module's parameter records and can re-run the
 * filter, which cancels, signals and runs doFilter in that order.
 */
#include "HVFilterUI.h"

#include <QBoxLayout>
#include <QLabel>

#include "HVEffect.h"
#include "HVFiltersAndEffectsModule.h"
#include "HvMessageBox.h"

HVFilterUI::HVFilterUI(HVFiltersAndEffectsModule *module) : QObject(nullptr), m_module(module) {}

HVFilterUI::~HVFilterUI()
{
    clear();
}

void HVFilterUI::clear()
{
    // What the window already deleted with its own widgets and layouts is gone from the lists.
    for (const QPointer<QObject> &item : qAsConst(m_built))
        delete item.data();
    m_built.clear();
    for (QSpacerItem *spacer : qAsConst(m_spacers)) {
        // Spacers are not QObjects, so they are tracked as raw pointers. They are removed and
        // deleted only while the layout still exists; once it is gone it took its items with it.
        if (m_layout) {
            m_layout->removeItem(spacer);
            delete spacer;
        }
    }
    m_spacers.clear();
}

void HVFilterUI::addSpacing(int pixels)
{
    // A fixed square spacer, pixels wide and pixels high.
    auto *spacer = new QSpacerItem(pixels, pixels, QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_layout->addItem(spacer);
    m_spacers << spacer;
}

void HVFilterUI::buildPanel(QWidget *parent, QBoxLayout *layout, int width)
{
    clear();
    m_layout = layout;
    m_width = width;
    auto *header = new QVBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setAlignment(Qt::AlignLeft);
    m_built << header;
    // When the filter allows no tuning, an underlined notice and a 2-pixel gap go into the header.
    if (!m_module->api()->allowTuning()) {
        auto *label = new QLabel(parent);
        label->setText(QStringLiteral("<a style=\"text-decoration:underline;\">Fine tuning not available for this filter!</a>"));
        header->addWidget(label);
        m_built << label;
        addSpacing(2);
    }
    // The caller's layout takes the header, yet m_built still tracks it, so clear deletes it on
    // the next build.
    layout->addLayout(header);
    addSpacing(1);
}

QString HVFilterUI::statusText(int status)
{
    // Codes without a text, such as 1 or 14, give an empty string, and reportStatus then shows no
    // warning.
    switch (status) {
    case 3: return QStringLiteral("Effect Plugin not found");
    case 4: return QStringLiteral("Unable to load Image Proc DLL");
    case 5: return QStringLiteral("Unable to resolve Image Proc function");
    case 6: return QStringLiteral("Error occurred in Image Proc function");
    case 7: return QStringLiteral("Image Proc DLL - No Memory");
    case 15: return QStringLiteral("Error detected while processing filter");
    default: return QString();
    }
}

void HVFilterUI::reportStatus(int status)
{
    // 14 is a stop the state machine is told about; it is not a failure to warn of.
    if (status == 14) {
        m_module->stateMachine().feed(HvProcessingStateMachine::AbortAcknowledged);
        return;
    }
    const QString text = statusText(status);
    if (!text.isEmpty())
        HvMessageBox::show(HvMessageBox::Warning, m_module->parentWidget(), m_module->currentFilterName(), text);
}

void HVFilterUI::rerunFilter()
{
    // The running filter is cancelled before the panel is told to update and the filter runs
    // again. The done signal carries doFilter's code.
    m_module->stateMachine().feed(HvProcessingStateMachine::CancelRequested);
    emit m_module->filterUIUpdated();
    const int code = m_module->doFilter(m_module->currentFilterFile());
    emit m_module->filterProcessingDone(code);
    // doFilter has reported its status already; a second report would warn twice.
}

// The controls these move are built with the parameter widgets; until then there is none.
void HVFilterUI::showValue(QString, QString, QString, double) {}
void HVFilterUI::showToolValue(QString, QString, QString, double, int) {}
void HVFilterUI::showChoice(QString, QString, QString, QString, QString) {}
void HVFilterUI::setFeedbackImage(QImage, QString) {}

void HVFilterUI::resetParameters(bool rerun)
{
    // The map is copied, but its values are pointers to the groups, so the edits below reach the
    // module's own records.
    const ParameterGroupMap groups = m_module->parameterGroups();
    for (auto g = groups.constBegin(); g != groups.constEnd(); ++g) {
        for (auto p = g.value()->parameters.begin(); p != g.value()->parameters.end(); ++p) {
            // Sliders and check boxes keep a number, lists keep a choice; parameters of any other
            // type are left alone.
            if (p->type == QLatin1String("slider") || p->type == QLatin1String("checkbox")) {
                p->currentValue = p->defaultValue;
                showValue(g.key(), p.key(), p->type, p->currentValue);
            } else if (p->type == QLatin1String("list")) {
                p->currentChoice = p->defaultChoice;
                showChoice(g.key(), p.key(), p->type, p->format, p->currentChoice);
            }
        }
    }
    if (rerun)
        rerunFilter();
}
