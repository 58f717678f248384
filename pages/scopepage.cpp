/*
 * Builds the scope page and drives one run of sampling. start reads the four channel combos and
 * the trigger widgets into channels and settings. startWith hands these to the capture and the
 * sampler and starts the redraw and rate timers. Each sample from the sampler's sink goes into the
 * capture and marks the page dirty, and the 50 ms timer replots only then. stop runs from the
 * button, from a closed port, or from onSample once a single capture is complete, and
 * runningChanged reports each real start and stop.
 */
#include "pages/scopepage.h"

#include "base/savefile.h"
#include "base/tickcounter.h"
#include "pages/scopeplot.h"
#include "protocol/linkpace.h"
#include "ui_scopepage.h"
#include "widgets/messageboxes.h"

#include <QBuffer>
#include <QFileDialog>
#include <QInputDialog>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kRedrawMs = 50;       // the plot is drawn again at most this often
constexpr int kRateEveryMs = 500;   // the rate label's rhythm
// Their positions are the combo items that readSettings reads by index, so the order matters.
const char *const kModes[2] = {QT_TRANSLATE_NOOP("ScopePage", "滚动"), QT_TRANSLATE_NOOP("ScopePage", "单次")};
const char *const kEdges[3] = {QT_TRANSLATE_NOOP("ScopePage", "上升沿"), QT_TRANSLATE_NOOP("ScopePage", "下降沿"),
                               QT_TRANSLATE_NOOP("ScopePage", "位变化")};

// The form kept as each item's data and parsed back by start. For example, 0x2003 sub 0 as 16-bit
// unsigned gives "2003:00:16u": lower-case hex with no 0x, which parse accepts.
QString typedForm(const ScopeChannel &c)
{
    return QStringLiteral("%1:%2:%3%4")
        .arg(c.index, 4, 16, QLatin1Char('0'))
        .arg(c.subIndex, 2, 16, QLatin1Char('0'))
        .arg(c.width)
        .arg(QLatin1Char(c.isSigned ? 's' : 'u'));
}

void warn(const char *text)
{
    MessageBoxes::post(MessageBoxes::Kind::Information, QStringLiteral("错误提示"), QString::fromUtf8(text));
}
} // namespace

ScopePage::ScopePage(QWidget *tab, PageJobState &)
    : m_form(std::make_unique<Ui::ScopePageForm>())
{
    m_widget = formWidgetIn(tab);
    m_form->setupUi(m_widget);
    m_channelCombos[0] = m_form->t9_g1_comboBox_ch1;
    m_channelCombos[1] = m_form->t9_g1_comboBox_ch2;
    m_channelCombos[2] = m_form->t9_g1_comboBox_ch3;
    m_channelCombos[3] = m_form->t9_g1_comboBox_ch4;

    // The plot reads m_capture through a reference and is never handed copies of the samples.
    m_plot = new ScopePlot(m_capture, m_form->t9_plot_holder);
    auto *plotLayout = new QVBoxLayout(m_form->t9_plot_holder);
    plotLayout->setContentsMargins(0, 0, 0, 0);
    plotLayout->addWidget(m_plot);

    fillItems();
    // Position and velocity to begin with: what a move shows first.
    m_channelCombos[0]->setCurrentIndex(1);
    m_channelCombos[1]->setCurrentIndex(2);

    // The sampler reports each reading with the channel's position in the list it was started
    // with, a time in microseconds, a validity flag and the raw value.
    m_sampler.setSampleSink([this](int channel, int64_t micros, bool valid, uint32_t raw) {
        onSample(channel, micros, valid, raw);
    });
    m_redrawTimer = new QTimer(this);
    m_redrawTimer->setInterval(kRedrawMs);
    connect(m_redrawTimer, &QTimer::timeout, this, &ScopePage::onRedraw);
    m_rateTimer = new QTimer(this);
    m_rateTimer->setInterval(kRateEveryMs);
    connect(m_rateTimer, &QTimer::timeout, this, &ScopePage::onRateTick);

    for (int k = 0; k < kChannels; ++k) {
        // activated fires only on a user's choice, not on setCurrentIndex, so choosing items from
        // code never opens the typing dialog.
        connect(m_channelCombos[k], QOverload<int>::of(&QComboBox::activated), this,
                [this, k](int item) { onChannelActivated(k, item); });
    }
    connect(m_form->t9_g1_btn_1_run, &QPushButton::clicked, this, [this]() { start(); });
    connect(m_form->t9_g1_btn_2_stop, &QPushButton::clicked, this, [this]() { stop(); });
    connect(m_form->t9_g3_btn_1_export_csv, &QPushButton::clicked, this, [this]() {
        const QString file = QFileDialog::getSaveFileName(m_widget, tr("导出CSV"), QStringLiteral("scope.csv"),
                                                          QStringLiteral("CSV (*.csv)"));
        if (!file.isEmpty())
            exportCsv(file);
    });
    connect(m_form->t9_g3_btn_2_export_png, &QPushButton::clicked, this, [this]() {
        const QString file = QFileDialog::getSaveFileName(m_widget, tr("导出PNG"), QStringLiteral("scope.png"),
                                                          QStringLiteral("PNG (*.png)"));
        if (!file.isEmpty())
            exportPng(file);
    });
    updateRateLabel();
    updateEnables();
}

ScopePage::~ScopePage() = default;

void ScopePage::fillItems()
{
    // Texts replaced in place: a retranslation keeps every choice and a typed channel.
    auto setItem = [](QComboBox *combo, int i, const QString &text, const QVariant &data = QVariant()) {
        // Items are added only past the end, which keeps their positions fixed. That way
        // kOtherItem and the typed item after it stay where setOtherChannel and start expect them.
        if (i < combo->count())
            combo->setItemText(i, text);
        else
            combo->addItem(text, data);
    };
    for (QComboBox *combo : m_channelCombos) {
        setItem(combo, 0, tr("无"));
        for (int i = 0; i < kScopeObjectCount; ++i) {
            const ScopeObject &o = kScopeObjects[i];
            const QString index = QString::number(o.channel.index, 16).rightJustified(4, QLatin1Char('0')).toUpper();
            // The listed items carry their typed form as data. The empty choice and the "其他…" item
            // carry none, so start skips a combo left on either.
            setItem(combo, i + 1, QStringLiteral("0x") + index + QLatin1Char(' ') + tr(o.name), typedForm(o.channel));
        }
        setItem(combo, kOtherItem, tr("其他…"));
    }
    for (int i = 0; i < 2; ++i)
        setItem(m_form->t9_g2_comboBox_mode, i, tr(kModes[i]));
    for (int k = 0; k < kChannels; ++k)
        setItem(m_form->t9_g2_comboBox_trig_channel, k, tr("通道%1").arg(k + 1));
    for (int i = 0; i < 3; ++i)
        setItem(m_form->t9_g2_comboBox_trig_edge, i, tr(kEdges[i]));
}

void ScopePage::retranslate()
{
    m_form->retranslateUi(m_widget);
    fillItems();
    m_plot->retranslate();
    updateRateLabel();
}

// Closing the port while sampling stops first, which also sends runningChanged(false).
void ScopePage::setPortOpen(bool open)
{
    m_portOpen = open;
    if (!open && running())
        stop();
    updateEnables();
}

void ScopePage::updateEnables()
{
    // Run needs an open port and an idle scope, every choice is frozen while sampling, and the
    // exports need at least one captured row.
    m_form->t9_g1_btn_1_run->setEnabled(m_portOpen && !running());
    m_form->t9_g1_btn_2_stop->setEnabled(running());
    for (QComboBox *combo : m_channelCombos)
        combo->setEnabled(!running());
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_form->t9_g2_comboBox_mode, m_form->t9_g2_comboBox_trig_channel, m_form->t9_g2_comboBox_trig_edge,
             m_form->t9_g2_lineEdit_trig_level, m_form->t9_g2_spinBox_pretrigger, m_form->t9_g2_spinBox_length_ms,
             m_form->t9_g2_checkBox_arm_on_motion})
        w->setEnabled(!running());
    const bool captured = m_capture.rows() > 0;
    m_form->t9_g3_btn_1_export_csv->setEnabled(captured);
    m_form->t9_g3_btn_2_export_png->setEnabled(captured);
}

void ScopePage::onChannelActivated(int k, int item)
{
    // Only the "其他…" item needs work here; for the other items, start reads the current item's
    // data later.
    if (item != kOtherItem)
        return;
    QComboBox *combo = m_channelCombos[k];
    bool ok = false;
    const QString typedText = QInputDialog::getText(m_widget, tr("其他对象"),
                                               tr("索引:子索引:位宽[s|u]（十六进制索引），例如 2012:0:16u"),
                                               QLineEdit::Normal, QString(), &ok);
    // On a cancelled dialog or a text that does not parse, the combo falls back to item 0 rather
    // than resting on the data-less "其他…" item.
    if (!ok || !setOtherChannel(k, typedText))
        combo->setCurrentIndex(0);
}

bool ScopePage::setOtherChannel(int k, const QString &typedText)
{
    if (k < 0 || k >= kChannels)
        return false;
    ScopeChannel c;
    QString error;
    if (!ScopeChannel::parse(typedText, c, error)) {
        warn("通道格式错误");
        return false;
    }
    QComboBox *combo = m_channelCombos[k];
    const QString text = c.key() + QLatin1Char(' ') + QLatin1Char(c.isSigned ? 's' : 'u') + QString::number(c.width);
    // At most one typed item exists, at kOtherItem + 1, and a later typed channel replaces its
    // text and data in place.
    if (combo->count() > kOtherItem + 1) {
        combo->setItemText(kOtherItem + 1, text);
        combo->setItemData(kOtherItem + 1, typedForm(c));
    } else {
        combo->addItem(text, typedForm(c));
    }
    combo->setCurrentIndex(kOtherItem + 1);
    return true;
}

bool ScopePage::readSettings(ScopeCapture::Settings &s, const QVector<int> &sources)
{
    // The edge index is clamped into 0..2, so an empty edge combo (-1) reads as edge 0.
    s.mode = ScopeCapture::Mode(m_form->t9_g2_comboBox_mode->currentIndex() == 1 ? 1 : 0);
    s.lengthMs = m_form->t9_g2_spinBox_length_ms->value();
    s.pretriggerPercent = m_form->t9_g2_spinBox_pretrigger->value();
    s.armOnMotion = m_form->t9_g2_checkBox_arm_on_motion->isChecked();
    s.trigger.edge = ScopeTrigger::Edge(qBound(0, m_form->t9_g2_comboBox_trig_edge->currentIndex(), 2));
    // Roll mode and captures armed on motion read no trigger channel or level, so those fields are
    // left as they came in.
    if (s.mode == ScopeCapture::Mode::Roll || s.armOnMotion)
        return true;
    // The trigger channel is one of the four combos; the capture counts only the chosen ones.
    s.trigger.channel = sources.indexOf(m_form->t9_g2_comboBox_trig_channel->currentIndex());
    if (s.trigger.channel < 0) {
        warn("触发通道未选择对象");
        return false;
    }
    const QString level = m_form->t9_g2_lineEdit_trig_level->text().trimmed();
    bool ok = false;
    if (s.trigger.edge == ScopeTrigger::Edge::BitChange) {
        // Base 0 reads 0x as hex, a leading 0 as octal and anything else as decimal. A zero mask
        // would watch no bit, so it is refused.
        s.trigger.mask = level.toUInt(&ok, 0);
        ok = ok && s.trigger.mask != 0;
    } else {
        s.trigger.level = level.toDouble(&ok);
    }
    if (!ok) {
        warn("触发电平错误");
        return false;
    }
    return true;
}

bool ScopePage::start()
{
    if (!m_portOpen || running())
        return false;
    QVector<ScopeChannel> channels;
    QVector<int> sources;  // which combo each chosen channel came from
    // Combos with empty or unparsable data are skipped, so channels keep combo order with the gaps
    // closed. sources records each channel's combo for readSettings.
    for (int k = 0; k < kChannels; ++k) {
        ScopeChannel c;
        QString error;
        const QString typedText = m_channelCombos[k]->currentData().toString();
        if (!typedText.isEmpty() && ScopeChannel::parse(typedText, c, error)) {
            channels << c;
            sources << k;
        }
    }
    if (channels.isEmpty()) {
        warn("请选择通道");
        return false;
    }
    ScopeCapture::Settings settings;
    if (!readSettings(settings, sources))
        return false;
    return startWith(channels, settings);
}

bool ScopePage::startWith(const QVector<ScopeChannel> &channels, const ScopeCapture::Settings &settings)
{
    // The same guards as start, so a caller without widgets cannot start twice or without
    // channels.
    if (!m_portOpen || running() || channels.isEmpty())
        return false;
    m_capture.start(channels, settings);
    m_sampler.start(channels);
    // The plot is rebuilt after the capture has started, since rebuild makes one curve per channel
    // that the capture now holds.
    m_plot->rebuild();
    m_rateSamples = 0;
    m_rateClock.start();
    m_rate = 0;
    m_redrawTimer->start();
    m_rateTimer->start();
    updateEnables();
    updateRateLabel();
    // The window wakes its loop on this: the first request may be due at once.
    emit runningChanged(true);
    return true;
}

void ScopePage::stop()
{
    // running() reflects the sampler, so it must be read before the sampler stops. The signal goes
    // out only on a real transition, and a stop on an idle page does little more than refresh the
    // plot once.
    const bool wasRunning = running();
    m_sampler.stop();
    m_capture.stop();
    m_redrawTimer->stop();
    m_rateTimer->stop();
    // The final refresh draws what arrived after the last redraw tick.
    m_plot->refresh();
    updateEnables();
    if (wasRunning)
        emit runningChanged(false);
}

// While sampling, the scope takes the slot and the node and flag go straight to the sampler.
// Otherwise the caller keeps the slot for the monitor.
bool ScopePage::runInMonitorSlot(uint8_t node, bool enabled)
{
    if (!running())
        return false;
    m_sampler.runScopeSampler(node, enabled);
    return true;
}

void ScopePage::onSample(int channel, int64_t micros, bool valid, uint32_t raw)
{
    // The check on the sampler means samples that still arrive after stop cannot call stop a
    // second time.
    m_capture.addSample(channel, micros, valid, raw);
    m_dirty = true;
    // A single capture ends by itself once its length after the trigger is in.
    if (!m_capture.capturing() && m_sampler.running())
        stop();
}

void ScopePage::onRedraw()
{
    // Nothing new means no replot. updateEnables runs here so the export buttons turn on once the
    // first row is in.
    if (!m_dirty)
        return;
    m_dirty = false;
    m_plot->refresh();
    updateEnables();
}

void ScopePage::onRateTick()
{
    // restart reads and resets the clock in one step, so no time is lost between ticks. For
    // example, 250 new samples over 0.5 s give 500 per second; a zero interval keeps the previous
    // rate.
    const double seconds = m_rateClock.restart() / 1000.0;
    const uint64_t taken = m_capture.samplesTaken();
    if (seconds > 0)
        m_rate = double(taken - m_rateSamples) / seconds;
    m_rateSamples = taken;
    updateRateLabel();
}

void ScopePage::updateRateLabel()
{
    // LinkPace is asked on each call, so a call after the pace changes updates the text.
    const QString pace = LinkPace::onAnswer() ? tr("按应答") : tr("50 ms");
    m_form->t9_label_rate->setText(tr("%1 采样/秒，链路节奏：%2").arg(qRound(m_rate)).arg(pace));
}

void ScopePage::motionStarted()
{
    // The motion time is taken at once rather than at the next sample. It is ignored while idle.
    if (running())
        m_capture.motionStarted(TickCounter::nowMicros());
}

bool ScopePage::exportCsv(const QString &fileName)
{
    // The whole CSV is encoded as UTF-8 and written in one atomic save, and any failure shows the
    // same box.
    if (!saveFileAtomically(fileName, m_capture.csv().toUtf8())) {
        warn("保存文件错误");
        return false;
    }
    return true;
}

bool ScopePage::exportPng(const QString &fileName)
{
    // The PNG is encoded into memory first so that it goes through the same atomic save. grab
    // renders the widget as shown, including any zoom.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!m_plot->grab().save(&buffer, "PNG") || !saveFileAtomically(fileName, bytes)) {
        warn("保存文件错误");
        return false;
    }
    return true;
}
