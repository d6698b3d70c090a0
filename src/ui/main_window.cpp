/*
 * Builds the tool's main window and routes every user action to the shared set-up record (rec),
 * module values (mod) and menu state (menus). The constructor creates the serial link, amplifier
 * controller, content, menus and design keeper in that order. Only then does run_startup call back
 * into the start-up hooks, because they need all of these. Each amplifier transaction goes through
 * queue_ via runAmp, so only one runs on the line at a time. Downloads report through progress,
 * which blocks this window's input until runDownload ends. File loads redisplay every control from
 * rec.
 */
#include "ui/main_window.h"
#include "ui/scan_dialog.h"
#include "link/scan.h"

#include <QAction>
#include <QTimer>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTime>
#include <QVBoxLayout>

#include <chrono>
#include <thread>

#include "dsp/coef_updates.h"
#include "files/measurement.h"
#include "files/setup_file.h"
#include "files/setup_json.h"
#include "graphs/graphs.h"
#include "graphs/qt/picture_widget.h"
#include "link/answers.h"
#include "link/port_map.h"
#include "link/qt/qt_serial_port.h"
#include "model/numbers.h"
#include "ui/about_dialog.h"
#include "ui/check_view.h"
#include "ui/venue_dialog.h"
#include "ui/com_form.h"
#include "ui/crossover_form.h"
#include "ui/design_keeper.h"
#include "ui/entry_box.h"
#include "ui/filter_interchange_dialogs.h"
#include "ui/equalizer_line_form.h"
#include "ui/focus_wheel.h"
#include "ui/equalizer_main_form.h"
#include "ui/global_equalizer_form.h"
#include "ui/preset_form.h"
#include "ui/vector_state.h"
#include "ui/prediction_form.h"
#include "ui/total_graph_form.h"
#include "ui/voicing_main_form.h"
#include "ui/window_frame.h"

namespace zent::ui {

namespace {

using stage::Channel;
using stage::Side;

constexpr const char* kAppTitle = "Zent DSP";
constexpr const char* kSetupFilter = "Zent DSP Files (*.dsp)";
constexpr const char* kAtbFilter = "ATB Measurement Files (*.txt *.frd *.csv);;All Files (*)";
constexpr const char* kPictureTip = "Click Picture to enlarge";
// How long flash_status holds the red background before it restores the normal colour.
constexpr std::chrono::milliseconds kStatusFlash{300};
// set_status compares each status text with this one to note an aborted download; runDownload then
// offers the retry question below.
constexpr const char* kDownloadAborted = "Programming aborted";
constexpr const char* kAbortedQuestion =
    "The download stopped part way. The amplifier is muted and holds a partly written design.\n\n"
    "Retry downloads the whole design again.";

// Overview pictures at their native 2300 x 1800 twips, 12.5 twips a pixel.
constexpr QSize kTileSize(184, 144);

// Shorthand for turning the std::string results of the model code into widget text.
QString qs(const std::string& s) { return QString::fromStdString(s); }

// Numbers are shown with the user's decimal separator.
QString localNumber(const std::string& text) {
    // Only '.' is replaced, so "1.5" shows as "1,5" under a locale whose separator is a comma;
    // other characters pass unchanged.
    QString t = qs(text);
    const QString point = QLocale().decimalPoint();
    if (point != ".") t.replace('.', point);
    return t;
}

QScrollBar* makeBar(const char* name, int low, int high, int large, QWidget* parent) {
    // The FocusWheel wrapper makes the bar ignore the wheel unless it has focus, so scrolling the
    // window over it never changes or sends a value. The arrows move by 1 and a page click moves
    // by the given large step.
    auto* bar = new FocusWheel<QScrollBar>(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setRange(low, high);
    bar->setSingleStep(1);
    bar->setPageStep(large);
    bar->setMinimumWidth(120);
    return bar;
}

// A read-only value display with no focus, so Tab skips it and it never takes keyboard input.
QLineEdit* makeDisplay(const char* name, int width, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setFixedWidth(width);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// Gives the name part used in object names, for example Main and Right give "main_right", which
// buildOutput turns into "HScroll_main_right_gain".
QString outputName(Channel c, Side s) {
    return QString(c == Channel::Main ? "main" : "line") + (s == Side::Left ? "_left" : "_right");
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

ZentMain::ZentMain(MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)), settings_(options_.settings_path) {
    // Object names here and on the children give each widget a fixed name that can be found by
    // name.
    setObjectName("ZentMain");
    // The desktop adds the application name after a title that does not end
    // with it; a note therefore goes in front, so that the name shows once.
    setWindowTitle(options_.title_note.isEmpty() ? kAppTitle : QString("%1 - %2").arg(options_.title_note, kAppTitle));

    // A port passed in the options is used as it is; otherwise the window creates and owns a Qt
    // serial port, which lives as long as the window.
    link::SerialPort* port = options_.port;
    if (!port) {
        ownPort_ = std::make_unique<link::QtSerialPort>();
        port = ownPort_.get();
    }
    resolver_ = options_.resolver;
    // Without a resolver from the options, a COM number is mapped to a device through the window's
    // own settings; the lambda holds this, so it must not outlive the window.
    if (!resolver_) resolver_ = [this](std::uint8_t n) { return link::port_device(settings_, n); };
    log_ = std::make_unique<link::TrafficLog>(options_.log_path);
    // The link is created after the log and the resolver, because it holds references to both.
    link_ = std::make_unique<link::ComLink>(*port, resolver_, *this, *log_);
    // Every change of the queue's busy state enables or disables the amplifier controls again.
    queue_.on_busy_changed([this](bool) { updateAmpControls(); });
    // The controller holds rec, mod, settings and the link, so all four must exist before it; the
    // window is passed for its three remaining parameters.
    amp_ = std::make_unique<link::AmpController>(rec, mod, settings_, *link_, *this, *this, *this);

    frame_ = new ScrollFrame(this);
    // buildContent runs after amp_ exists because the button handlers it connects call into amp_;
    // menus come after the content because their handlers use the content's widgets.
    content_ = buildContent();
    frame_->setContent(content_);
    setCentralWidget(frame_);
    buildMenus();
    // The keeper is created after content and menus, so nothing it reaches on the window is
    // missing.
    keeper_ = new DesignKeeper(*this, options_.autosave_dir);

    progress_ = new QProgressBar(this);
    progress_->setObjectName("DownloadProgress");
    // Shows counts such as "12 of 40 frames"; the range and value are set by progress.
    progress_->setFormat("%v of %m frames");
    progress_->setFixedWidth(240);
    progress_->hide();
    statusBar()->addPermanentWidget(progress_);
    portInfo_ = new QLabel(this);
    portInfo_->setObjectName("PortInfo");
    statusBar()->addWidget(portInfo_);
    statusBar()->setSizeGripEnabled(true);

    comForm_ = new ComForm(*link_, this);
    // progress draws the bar at most once per display frame. At 60 Hz this gives 1000 / 60,
    // truncated to 16 ms. A screen reporting 1 Hz or less keeps the default interval.
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->refreshRate() > 1)
        progressFrameMs_ = static_cast<int>(1000 / screen->refreshRate());

    // The frame measures its bars at the window's first size.
    QSize size = frame_->preferredWindowSize() +
                 QSize(0, menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    // The first size is limited to the usable screen area, less 16 by 40 pixels for the window
    // frame.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 40));  // room for the frame
    resize(size);
    // Applies the layout at once instead of on a later event-loop turn, so widget geometry is in
    // place before the start-up steps run.
    layout()->activate();

    // The load handler.
    mod.IniPath = settings_.path();
    // The casts select the window's prober and start-up-hook interfaces; the methods in the
    // start-up hooks section are the window's implementations of them.
    run_startup(rec, mod, menus, settings_, static_cast<PortProber&>(*this), static_cast<StartupHooks&>(*this));
    // The port and speed menus and the status-bar line are made to match the menus state once
    // start-up has finished.
    showPortMenus();
    // When the settings file could not be used, the reason is shown in the status bar instead of a
    // box.
    if (!settings_.unused_reason().empty())
        statusBar()->showMessage(QString::fromStdString(settings_.unused_reason()));
    // The keeper starts only after start-up has filled rec, so it begins from the design that
    // start-up leaves.
    keeper_->begin();
}

// The serial line is closed before the link and the port are destroyed with the window's members.
ZentMain::~ZentMain() { link_->CloseMScomm(); }

// Without auto-default, Enter in a line edit of this window does not click a button. The button
// has no parent yet; the tile, layout or box it goes into takes it.
QPushButton* ZentMain::makeButton(const QString& caption, const char* name, const QString& tip) {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    if (!tip.isEmpty()) b->setToolTip(tip);
    b->setAutoDefault(false);
    return b;
}

// The new picture widget is returned through the reference, so the caller's member, for example
// pctGlobal_, points at it once the tile is built.
QWidget* ZentMain::buildTile(graphs::PictureWidget*& picture, const char* pictureName, const QString& caption,
                             std::initializer_list<QPushButton*> buttons) {
    auto* tile = new QWidget;
    auto* v = new QVBoxLayout(tile);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(3);
    auto* title = new QLabel(caption, tile);
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    v->addWidget(title);
    picture = new graphs::PictureWidget(tile);
    picture->setObjectName(pictureName);
    picture->setFixedSize(kTileSize);
    picture->setToolTip(kPictureTip);
    picture->setCursor(Qt::PointingHandCursor);
    v->addWidget(picture, 0, Qt::AlignHCenter);
    // Each button is reparented into the tile and made at least as wide as the picture, so the
    // tile's column lines up.
    for (QPushButton* b : buttons) {
        b->setParent(tile);
        b->setMinimumWidth(kTileSize.width());
        v->addWidget(b);
    }
    v->addStretch(1);
    return tile;
}

QWidget* ZentMain::buildOutput(OutputControls& o, const QString& title, const QString& name) {
    auto* box = new QGroupBox(title);
    auto* g = new QGridLayout(box);
    g->setContentsMargins(6, 2, 6, 2);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(1);
    // Builds object names from a prefix, the output name and a suffix, for example "txt_" +
    // "line_left" + "_gain".
    const auto n = [&](const char* prefix, const char* suffix = "") {
        return (QString(prefix) + name + suffix).toLatin1();
    };
    const bool main = o.channel == Channel::Main;

    // The lowest gain position depends on the channel; the highest and the page step are the same
    // for every output.
    o.gain = makeBar(n("HScroll_", "_gain").constData(), stage::gain_slider_min(o.channel), stage::gain_slider_max(),
                     stage::kGainLargeStep, box);
    o.gain->setToolTip(main ? "Output gain, -12 to +12 dB" : "Output gain, -24 to +12 dB");
    o.gainText = new EntryBox(EntryBox::Signed, box);
    o.gainText->setObjectName(n("txt_", "_gain"));
    o.gainText->setToolTip("Type the gain in dB and press Enter");
    g->addWidget(new QLabel("Gain", box), 0, 0);
    g->addWidget(o.gain, 0, 1, 1, 3);
    g->addWidget(o.gainText, 0, 4);
    g->addWidget(new QLabel("dB", box), 0, 5);

    // Delay is set in samples, from 0 to the stage's maximum; the ms and m boxes show what that
    // count stands for at the current rate.
    o.delay = makeBar(n("HScroll_", "_delay").constData(), 0, stage::kDelaySliderMax, stage::kDelayLargeStep, box);
    o.delay->setToolTip("Delay in samples; Main and Line of one side together at most 2030");
    o.msText = new EntryBox(EntryBox::Unsigned, box);
    o.msText->setObjectName(n("Txt_", "_delay"));
    o.msText->setToolTip("Type the delay in ms and press Enter");
    o.mText = makeDisplay(n("txt_", "_m").constData(), 58, box);
    o.mText->setToolTip("Distance the delay stands for, at 342 m/s");
    g->addWidget(new QLabel("Delay", box), 1, 0);
    g->addWidget(o.delay, 1, 1, 1, 3);
    g->addWidget(o.msText, 1, 4);
    g->addWidget(new QLabel("ms", box), 1, 5);
    g->addWidget(o.mText, 2, 4);
    g->addWidget(new QLabel("m", box), 2, 5);
    // Makes the distance display as wide as the ms entry above it in the same grid column.
    o.mText->setFixedWidth(o.msText->width());

    o.pol = new QCheckBox("Invert", box);
    o.pol->setObjectName(n("Check_", "_pol"));
    o.pol->setToolTip("Check to invert channel");
    o.mute = new QCheckBox("Mute", box);
    o.mute->setObjectName(n("Checkmute_"));
    o.mute->setToolTip("Mute this output");
    g->addWidget(o.pol, 2, 1);
    g->addWidget(o.mute, 2, 2);
    g->setColumnStretch(3, 1);
    return box;
}

QWidget* ZentMain::buildAmplifierBar() {
    auto* box = new QGroupBox("Amplifier");
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(8, 6, 8, 6);
    h->setSpacing(10);

    auto* connectCol = new QGridLayout;
    // Connect stays usable without a connection; the other amplifier buttons wait for one (see
    // updateAmpControls).
    connect_ = makeButton("Connect", "Cmd_Get_Product", "Connect to amplifier to get type and volume");
    product_ = makeDisplay("Text_product", 110, box);
    product_->setAlignment(Qt::AlignLeft);
    power_ = makeButton("Power", "BtnPower", "Switch the amplifier on or off");
    muteButton_ = makeButton("Mute", "BtnMute", "Mute or unmute the amplifier");
    connectCol->addWidget(connect_, 0, 0);
    connectCol->addWidget(new QLabel("Product Type", box), 0, 1);
    connectCol->addWidget(product_, 0, 2);
    connectCol->addWidget(power_, 1, 0);
    connectCol->addWidget(muteButton_, 1, 1);
    h->addLayout(connectCol);

    auto* presetBox = new QGroupBox("Preset Recall", box);
    auto* pg = new QGridLayout(presetBox);
    pg->setContentsMargins(6, 4, 6, 4);
    pg->setSpacing(3);
    // Eight recall buttons. Indices 0 to 6 are presets 1 to 7 in two rows of four, so index 5 goes
    // to row 1, column 1. Index 7 is Bypass, spanning columns 4 to 7 of row 1.
    for (int i = 0; i < 8; ++i) {
        const bool bypass = i == 7;
        auto* b = makeButton(bypass ? "Bypass" : QString::number(i + 1), "BtnPreset",
                             bypass ? "Recall Bypass" : "Recall Preset");
        // The per-button name BtnPreset_0 to BtnPreset_7 replaces the shared name given to
        // makeButton.
        b->setObjectName(QString("BtnPreset_%1").arg(i));
        b->setParent(presetBox);
        if (!bypass) b->setFixedWidth(30);
        presets_[static_cast<std::size_t>(i)] = b;
        if (bypass)
            pg->addWidget(b, 1, 4, 1, 4);
        else
            pg->addWidget(b, i / 4, i % 4);
        // Each click queues a recall of its own index, 0 to 7, so a click during another operation
        // waits its turn.
        connect(b, &QPushButton::clicked, this, [this, i] { runAmp([this, i] { amp_->commands.PresetRecall(i); }); });
    }
    h->addWidget(presetBox);

    auto* volBox = new QGroupBox("Volume", box);
    auto* vg = new QHBoxLayout(volBox);
    vg->setContentsMargins(6, 4, 6, 4);
    volume_ = makeBar("HScroll_Vol", 0, stage::kVolumeMax, stage::kVolumeLargeStep, volBox);
    // Without tracking, valueChanged fires once when the drag is released (or on a step or page
    // click), so a drag sends one volume change instead of one per pixel.
    volume_->setTracking(false);
    volume_->setMinimumWidth(150);
    volume_->setToolTip("Amplifier volume");
    volumeText_ = makeDisplay("Text_Vol", 48, volBox);
    vg->addWidget(volume_);
    vg->addWidget(volumeText_);
    h->addWidget(volBox);

    auto* monoBox = new QGroupBox("Mono input", box);
    auto* mg = new QVBoxLayout(monoBox);
    mg->setContentsMargins(6, 2, 6, 2);
    mg->setSpacing(0);
    optStereo_ = new QRadioButton("Stereo", monoBox);
    optStereo_->setObjectName("OptStereo");
    optDualLeft_ = new QRadioButton("Dual Left", monoBox);
    optDualLeft_->setObjectName("OptDualLeft");
    optDualRight_ = new QRadioButton("Dual Right", monoBox);
    optDualRight_->setObjectName("OptDualRight");
    // Stereo is ticked until start-up or a loaded file shows the record's mode.
    optStereo_->setChecked(true);
    for (auto* r : {optStereo_, optDualLeft_, optDualRight_}) mg->addWidget(r);
    h->addWidget(monoBox);

    h->addStretch(1);
    auto* statusCol = new QVBoxLayout;
    statusCol->addWidget(new QLabel("Serial Port Status", box));
    status_ = makeDisplay("Text_serstat", 260, box);
    status_->setAlignment(Qt::AlignLeft);
    status_->setAutoFillBackground(true);
    status_->setToolTip("What the last amplifier operation reported");
    statusCol->addWidget(status_);
    // The timer button stays hidden until the traffic window is shown; show_traffic_window shows
    // both together.
    timerButton_ = makeButton("Timer", "Command_timer", "Time of day in seconds");
    timerButton_->setParent(box);
    timerButton_->hide();
    statusCol->addWidget(timerButton_);
    statusCol->addStretch(1);
    h->addLayout(statusCol);

    auto* downloadCol = new QVBoxLayout;
    dspUpdate_ = makeButton("DSP Update", "Serial_load", "Download of DSP parameters");
    presetWrite_ = makeButton("Preset Write", "Preset_load", "Download of Preset to Memory");
    for (auto* b : {dspUpdate_, presetWrite_}) {
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        b->setMinimumHeight(30);
        downloadCol->addWidget(b);
    }
    checkView_ = new CheckView(box);
    downloadCol->addWidget(checkView_);
    h->addLayout(downloadCol);

    connect(connect_, &QPushButton::clicked, this, [this] {
        runAmp([this] {
            // The before-connect hook runs inside the queued operation, right before Connect, so
            // it runs only when the line is free.
            if (options_.before_connect) options_.before_connect();
            // The identified product (0 when unknown) sets the sample rate:
            // every table is designed afresh at a new rate, and the pictures
            // and the delays shown in ms and m follow it.
            amp_->commands.Connect();
            // The tables are redesigned only when the identified product changes the rate; only
            // then are the overview and every delay display refreshed.
            if (dsp::redesign_for_product(rec, mod.ProductCode)) {
                RedrawOverview();
                for (OutputControls& o : outs_) showDelay(o);
            }
        });
    });
    connect(power_, &QPushButton::clicked, this, [this] { runAmp([this] { amp_->commands.Power(); }); });
    connect(muteButton_, &QPushButton::clicked, this, [this] { runAmp([this] { amp_->commands.Mute(); }); });
    // A design the amplifier cannot play as shown (the check is red) is sent
    // only when the user says so.
    connect(dspUpdate_, &QPushButton::clicked, this, [this] {
        if (!checkView_->confirmDownload("DSP Update")) return;
        runDownload([this] { amp_->downloads.DSPUpdate(); });
    });
    connect(presetWrite_, &QPushButton::clicked, this, [this] {
        if (!checkView_->confirmDownload("Preset Write")) return;
        runDownload([this] {
            // The preset slot is asked for inside the queued download, so nothing else reaches the
            // line between the question and the write; no slot shows the alternative result
            // instead.
            const auto preset = link::ask_preset_position(*this, rec.preset);
            if (preset.value)
                amp_->downloads.PresetWrite(*preset.value);
            else
                link::show(*this, link::Result{preset.otherwise});
        });
    });
    connect(volume_, &QScrollBar::valueChanged, this, &ZentMain::onVolumeSlider);
    // Every radio's toggled signal runs this, both for the one turned off and the one turned on;
    // the record is set from whichever is checked, so both calls give the same mode.
    const auto mono = [this] {
        rec.mono_mode = optStereo_->isChecked()     ? MonoMode::Stereo
                        : optDualLeft_->isChecked() ? MonoMode::DualLeft
                                                    : MonoMode::DualRight;
    };
    for (auto* r : {optStereo_, optDualLeft_, optDualRight_}) connect(r, &QRadioButton::toggled, this, mono);
    return box;
}

QWidget* ZentMain::buildContent() {
    auto* content = new QWidget;
    content->setObjectName("picContainer");
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(8, 8, 8, 8);
    v->setSpacing(6);
    v->addWidget(buildAmplifierBar());

    // The order Main Left, Main Right, Line Left, Line Right is the one output() computes its
    // index from.
    outs_[0] = {Channel::Main, Side::Left};
    outs_[1] = {Channel::Main, Side::Right};
    outs_[2] = {Channel::Line, Side::Left};
    outs_[3] = {Channel::Line, Side::Right};

    // The signal path from left to right: global equalizer and crossover
    // feed both channels; each channel has its driver equalizers (the Main
    // channel its voicing too), its total response and its two outputs.
    auto* path = new QGroupBox("Signal path");
    auto* g = new QGridLayout(path);
    g->setContentsMargins(8, 6, 8, 6);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(6);

    auto* globalEq = makeButton("Global Equalizer", "GlobalEq", "Six sections feeding every output");
    auto* crossover = makeButton("Crossover", "Crossover", "Crossovers of the Main and the Line channel");
    auto* driverLeft = makeButton("Main Driver Equalizer Left", "DriverEqLeft");
    driverEqRight_ = makeButton("Main Driver Equalizer Right", "DriverEqRight");
    auto* voicing = makeButton("Voicing Equalizer", "Voicing", "Shelving equalizer of the Main channel");
    auto* lineLeft = makeButton("Line Driver Equalizer Left", "LineDriverEqLeft");
    lineDriverEqRight_ = makeButton("Line Driver Equalizer Right", "LineDriverEqRight");

    // The Main channel's tiles fill row 0 and the Line channel's fill row 1. Global and crossover
    // span both rows in columns 0 and 1. Column 5 holds each channel's outputs.
    g->addWidget(buildTile(pctGlobal_, "Pct_Globalmini", "Global", {globalEq}), 0, 0, 2, 1, Qt::AlignVCenter);
    g->addWidget(buildTile(pctCrossover_, "Pct_Crossovermini", "Crossover", {crossover}), 0, 1, 2, 1,
                 Qt::AlignVCenter);
    g->addWidget(buildTile(pctMainDriver_, "Pct_MainDriverEqmini", "Main driver", {driverLeft, driverEqRight_}), 0, 2);
    g->addWidget(buildTile(pctVoicing_, "Pct_MainVoicingEqmini", "Main voicing", {voicing}), 0, 3);
    g->addWidget(buildTile(pctMainTotal_, "Pct_Maintotal", "Main total", {}), 0, 4);
    g->addWidget(buildTile(pctLineDriver_, "Pct_LineDriverEqmini", "Line driver", {lineLeft, lineDriverEqRight_}), 1, 2);
    g->addWidget(buildTile(pctLineTotal_, "Pct_Linetotal", "Line total", {}), 1, 4);
    auto* legend = new QLabel(
        "<p><span style='color:#e05050'>&#9632;</span> left output<br>"
        "<span style='color:#40c040'>&#9632;</span> right output, Main branch<br>"
        "<span style='color:#e0a060'>&#9632;</span> Line branch</p>"
        "<p>Click a picture to open its window.</p>");
    legend->setObjectName("OverviewLegend");
    legend->setWordWrap(true);
    legend->setFixedWidth(kTileSize.width());
    legend->setStyleSheet("color: #505050;");
    g->addWidget(legend, 1, 3, Qt::AlignCenter);

    // Builds the two output boxes starting at outs_[first] and the channel's link box, which is
    // returned through link. The handlers hold references into the outs_ member array, which stays
    // in place for the window's life.
    const auto channelOutputs = [&](int first, const char* linkName, QCheckBox*& link) {
        auto* w = new QWidget;
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(2);
        for (int i = 0; i < 2; ++i) {
            OutputControls& o = outs_[static_cast<std::size_t>(first + i)];
            const QString title = QString(o.channel == Channel::Main ? "Main " : "Line ") +
                                  (o.side == Side::Left ? "Left" : "Right");
            l->addWidget(buildOutput(o, title, outputName(o.channel, o.side)));
            connectOutput(o);
        }
        link = new QCheckBox("Link Left && Right (L->R)", w);
        link->setObjectName(linkName);
        link->setToolTip("The right driver equalizer follows the left one");
        l->addWidget(link);
        l->addStretch(1);
        return w;
    };
    g->addWidget(channelOutputs(0, "Check_Main_driver_link", mainLink_), 0, 5, Qt::AlignTop);
    g->addWidget(channelOutputs(2, "Check_Line_driver_link", lineLink_), 1, 5, Qt::AlignTop);
    v->addWidget(path);

    // Each editor is a modal dialog; openEditor waits for it to close and then redraws the
    // overview from the record it may have changed.
    connect(globalEq, &QPushButton::clicked, this,
            [this] { openEditor([this] { GlobalEqualizerform(rec, mod).exec(); }); });
    connect(crossover, &QPushButton::clicked, this, [this] { openEditor([this] { Crossoverform(rec, mod).exec(); }); });
    connect(voicing, &QPushButton::clicked, this, [this] { openEditor([this] { Voicingmainform(rec, mod).exec(); }); });
    const auto mainDriver = [this](bool right) {
        // The driver editors are given the side through rec.side, so it is set before the editor
        // is constructed.
        rec.side = right;
        openEditor([this] { Equalizermainform(rec, mod).exec(); });
    };
    const auto lineDriver = [this](bool right) {
        rec.side = right;
        openEditor([this] { Equalizerlineform(rec, mod).exec(); });
    };
    connect(driverLeft, &QPushButton::clicked, this, [mainDriver] { mainDriver(false); });
    connect(driverEqRight_, &QPushButton::clicked, this, [mainDriver] { mainDriver(true); });
    connect(lineLeft, &QPushButton::clicked, this, [lineDriver] { lineDriver(false); });
    connect(lineDriverEqRight_, &QPushButton::clicked, this, [lineDriver] { lineDriver(true); });
    // Only a left-button press opens a window; a picture opens the same window as its button by
    // clicking that button.
    const auto onPicture = [this](graphs::PictureWidget* pic, std::function<void()> open) {
        connect(pic, &graphs::PictureWidget::pressed, this, [open](QPointF, Qt::MouseButton b) {
            if (b == Qt::LeftButton) open();
        });
    };
    onPicture(pctGlobal_, [globalEq] { globalEq->click(); });
    onPicture(pctCrossover_, [crossover] { crossover->click(); });
    // Both driver pictures open the left side's editor, whose button is never disabled by the link
    // boxes.
    onPicture(pctMainDriver_, [driverLeft] { driverLeft->click(); });
    onPicture(pctLineDriver_, [lineLeft] { lineLeft->click(); });
    onPicture(pctVoicing_, [voicing] { voicing->click(); });
    onPicture(pctMainTotal_, [this] { openTotal(); });
    onPicture(pctLineTotal_, [this] { openTotal(); });
    connect(mainLink_, &QCheckBox::toggled, this, &ZentMain::onMainLink);
    connect(lineLink_, &QCheckBox::toggled, this, &ZentMain::onLineLink);
    connect(timerButton_, &QPushButton::clicked, this, [this] {
        const QTime t = QTime::currentTime();
        // Shows seconds since midnight, so 12:00:01.500 shows as 43201.5.
        timerButton_->setText(QString::number(static_cast<float>(t.msecsSinceStartOfDay() / 1000.0)));
    });

    // The content is fixed at its natural size; the scroll frame scrolls it when the window is
    // smaller.
    content->adjustSize();
    content->setFixedSize(content->sizeHint());
    return content;
}

void ZentMain::connectOutput(OutputControls& o) {
    // Dragging shows the value; it takes effect (and is sent) on release.
    o.gain->setTracking(false);
    // With tracking off, valueChanged fires only on release, so the record changes and gains are
    // sent once per drag.
    o.delay->setTracking(false);
    // During a drag only the text follows the slider; rec is not touched until release.
    connect(o.gain, &QScrollBar::sliderMoved, this,
            [&o](int v) { o.gainText->setText(localNumber(stage::gain_text(stage::gain_from_slider(v)))); });
    connect(o.delay, &QScrollBar::sliderMoved, this, [this, &o](int v) {
        o.msText->setText(localNumber(stage::delay_ms_text(v, rec.Fs)));
        o.mText->setText(localNumber(stage::delay_m_text(v, rec.Fs)));
    });
    // A slider change that is not blocked writes the record and sends it; showOutputStage and
    // RedrawOverview block these signals when they only display rec.
    connect(o.gain, &QScrollBar::valueChanged, this, [this, &o](int v) { onGainSlider(o, v); });
    connect(o.gainText, &EntryBox::entered, this, [this, &o](const QString& t) { onGainEntered(o, t); });
    connect(o.delay, &QScrollBar::valueChanged, this, [this, &o](int v) { onDelaySlider(o, v); });
    connect(o.msText, &EntryBox::entered, this, [this, &o](const QString& t) { onDelayEntered(o, t); });
    // clicked fires only for user clicks, not for setChecked, so displaying the record never
    // sends. A mute goes out with the gains.
    connect(o.mute, &QCheckBox::clicked, this, [this, &o](bool on) {
        stage::mute_field(rec, o.channel, o.side) = on;
        sendGains();
    });
    // The polarity only changes the record; it is sent with the next download.
    connect(o.pol, &QCheckBox::clicked, this,
            [this, &o](bool on) { stage::pol_field(rec, o.channel, o.side) = on; });
}

void ZentMain::buildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    auto* load = file->addAction("&Load", this, &ZentMain::onLoad);
    load->setObjectName("Load");
    load->setShortcut(QKeySequence::Open);
    auto* save = file->addAction("&Save", this, &ZentMain::onSave);
    save->setObjectName("Save");
    save->setShortcut(QKeySequence::Save);
    file->addSeparator();
    file->addAction("Import filters…", this, &ZentMain::onImportFilters)->setObjectName("ImportFilters");
    file->addAction("Export filters…", this, &ZentMain::onExportFilters)->setObjectName("ExportFilters");
    file->addAction("Program Venue…", this, &ZentMain::onProgramVenue)->setObjectName("ProgramVenue");
    file->addSeparator();
    auto* quit = file->addAction("&Close", this, &QWidget::close);
    quit->setObjectName("Close");
    quit->setShortcut(QKeySequence::Quit);

    QMenu* comm = menuBar()->addMenu("&Comm");
    QMenu* ports = comm->addMenu("&Comm port");
    ports->setObjectName("Comm_Port_menu");
    auto* portGroup = new QActionGroup(this);
    // The ports are COM1 to COM16, stored at their own number, so portActions_[0] is unused.
    for (int n = 1; n <= 16; ++n) {
        QAction* a = ports->addAction(QString("&COM%1").arg(n));
        a->setObjectName(QString("COM%1").arg(n));
        a->setCheckable(true);
        portGroup->addAction(a);
        portActions_[static_cast<std::size_t>(n)] = a;
        // After the selection changes menus and settings, the ticks, visibility and status-bar
        // line are redrawn from menus.
        connect(a, &QAction::triggered, this, [this, n] {
            SelectComPort(mod, menus, settings_, static_cast<std::uint8_t>(n));
            showPortMenus();
        });
    }
    QMenu* speed = comm->addMenu("&Speed");
    speed->setObjectName("Speed");
    auto* speedGroup = new QActionGroup(this);
    const char* speedNames[] = {"Speed_9600", "Speed_57600", "Speed_115000"};
    const char* speedCaptions[] = {"&9600", "&57600", "&115200"};
    // The speed code handed to SelectComSpeed is the entry's position, 0 to 2.
    for (int c = 0; c < 3; ++c) {
        QAction* a = speed->addAction(speedCaptions[c]);
        a->setObjectName(speedNames[c]);
        a->setCheckable(true);
        speedGroup->addAction(a);
        speedActions_[static_cast<std::size_t>(c)] = a;
        connect(a, &QAction::triggered, this, [this, c] {
            SelectComSpeed(mod, menus, settings_, static_cast<std::uint8_t>(c));
            showPortMenus();
        });
    }
    auto* adr = comm->addAction("&Com Address", this, [this] {
        const auto& q = link::kComAddressQuestion;
        // Cancelling the box leaves the address as it is; an answer goes to the controller as
        // typed text.
        if (const auto answer = input(q.prompt, q.title, mod.DevAdr)) amp_->commands.set_com_address(*answer);
    });
    adr->setObjectName("Com_Adress");

    QMenu* set = menuBar()->addMenu("Settings");
    presLck_ = set->addAction("Preset Lock", this, &ZentMain::onPresetLock);
    presLck_->setObjectName("PresLck");
    // The choice is asked inside the queued operation, so it waits for the line like the command
    // it leads to.
    irCnt_ = set->addAction("IR control", this, [this] { runAmp([this] {
        const auto choice = link::ask_ir_choice(*this);
        if (choice.value)
            amp_->commands.set_ir(*choice.value);
        else
            link::show(*this, link::Result{choice.otherwise});
    }); });
    irCnt_->setObjectName("IRcnt");
    msSl_ = set->addMenu("Master/Slave");
    msSl_->setObjectName("MsSl");
    auto* master = msSl_->addAction("Master", this, [this] { runAmp([this] { amp_->commands.MasterSlave(true); }); });
    master->setObjectName("Master");
    auto* slave = msSl_->addAction("Slave", this, [this] { runAmp([this] { amp_->commands.MasterSlave(false); }); });
    slave->setObjectName("Slave");
    readAtb_ = set->addAction("Read ATB", this, &ZentMain::onReadAtb);
    readAtb_->setObjectName("ReadATB");
    auto* cal = set->addAction("Microphone Calibration...", this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, "Microphone Calibration", QString(), kAtbFilter);
        if (!path.isEmpty()) readCalibration(path);
    });
    cal->setObjectName("ReadCal");
    removeCal_ = set->addAction("Remove Calibration", this, &ZentMain::removeCalibration);
    removeCal_->setObjectName("RemoveCal");
    removeCal_->setEnabled(false);
    // The prediction form gets the calibration loaded here. After it closes, the output controls
    // are shown again from rec, in addition to the overview redraw that openEditor does.
    auto* prediction = set->addAction("Acoustic prediction", this, [this] {
        openEditor([this] { PredictionForm(rec, &micCal_, this).exec(); });
        showOutputStage();
    });
    prediction->setObjectName("Prediction");
    QMenu* smoothing = set->addMenu("Measurement Smoothing");
    smoothing->setObjectName("MeasSmoothing");
    // One entry per smoothing fraction, where 0 reads "None" and 3 reads "1/3 octave".
    // setSmoothing keeps a single tick, relying on these entries following the kSmoothingFractions
    // order.
    for (int fraction : files::kSmoothingFractions) {
        QAction* a = smoothing->addAction(fraction == 0 ? QString("None") : QString("1/%1 octave").arg(fraction), this,
                                          [this, fraction] { setSmoothing(fraction); });
        a->setCheckable(true);
        a->setChecked(fraction == rec.Meas_smoothing);
        smoothingActions_.push_back(a);
    }
    showAdr_ = set->addAction("Show Address", this, [this] { runAmp([this] { amp_->commands.ShowAddress(); }); });
    showAdr_->setObjectName("ShowAdr");
    // The new address is asked for inside the queued operation and handed straight to the
    // controller.
    setAdr_ = set->addAction("Set Address", this, [this] { runAmp([this] { amp_->commands.set_address(link::ask_new_address(*this, mod.DevAdr)); }); });
    setAdr_->setObjectName("SetAdr");
    versChk_ = set->addAction("Version Check", this, [this] { runAmp([this] { amp_->commands.VersionCheck(); }); });
    versChk_->setObjectName("VersChk");
    auto* scanAmps = set->addAction("Scan Amplifiers", this, &ZentMain::onScanAmplifiers);
    scanAmps->setObjectName("ScanAmps");

    QMenu* help = menuBar()->addMenu("&Help");
    auto* about = help->addAction("&About", this, [this] { DSPabout(this).exec(); });
    about->setObjectName("About");
}

void ZentMain::showPortMenus() {
    for (int n = 1; n <= 16; ++n) {
        QAction* a = portActions_[static_cast<std::size_t>(n)];
        // menus holds one tick and one presence flag per port number; both are read at the same
        // index as the action.
        const bool ticked = menus.port_ticked[static_cast<std::size_t>(n)];
        const bool present = menus.port_visible[static_cast<std::size_t>(n)];
        a->setChecked(ticked);
        // The selected port stays in the menu when its device did not open at
        // start-up, marked as missing, so that the menu agrees with the status bar.
        a->setVisible(present || ticked);
        // A port that is not present but still ticked stays listed with "(missing)" added to its
        // text.
        a->setText(present ? QString("&COM%1").arg(n) : QString("&COM%1 (missing)").arg(n));
    }
    for (std::size_t c = 0; c < 3; ++c) speedActions_[c]->setChecked(menus.speed_ticked[c]);
    // The line names the selected port, the device the resolver maps it to (or "no device" when it
    // gives an empty string) and the baud rate of the speed code.
    const std::string device = resolver_(mod.ComPort);
    portInfo_->setText(QString("COM%1 = %2, %3 baud")
                           .arg(mod.ComPort)
                           .arg(device.empty() ? QString("no device") : qs(device))
                           .arg(baud_for_speed_code(mod.ComSpeed)));
}

// ---------------------------------------------------------------------------
// Start-up hooks

bool ZentMain::ProbeComPort(std::uint8_t n, std::uint8_t speed_code) {
    // Each probe uses a fresh prober on the window's own link.
    link::ComLinkProber prober(*link_);
    return prober.ProbeComPort(n, speed_code);
}

void ZentMain::clear_status_and_product() {
    set_status("", link::StatusColor::Normal);
    product_->clear();
}

// The record argument is not used; the window's own rec is displayed.
void ZentMain::show_output_stage(const SetupRecord&) {
    show_volume(rec.volume);
    showOutputStage();
}

// The tables are designed at the record's own sample rate.
void ZentMain::design_tables(SetupRecord& r) { dsp::design_tables_at(r, r.Fs); }

void ZentMain::tick_links(const SetupRecord&) {
    // Set the boxes and apply the link rule even when they were ticked already.
    mainLink_->setChecked(rec.main_link);
    lineLink_->setChecked(rec.line_link);
    // setChecked emits toggled only on a change, so the handlers are called directly to apply the
    // link rule for unchanged boxes too.
    onMainLink(rec.main_link);
    onLineLink(rec.line_link);
}

void ZentMain::init_frame() { frame_->initialise(); }

void ZentMain::show_traffic_window(bool visible) {
    // The traffic window and the timer button are shown and hidden together.
    comForm_->SetVisibility(visible);
    timerButton_->setVisible(visible);  // a diagnostic, like the traffic window
}

// ---------------------------------------------------------------------------
// Output stage

ZentMain::OutputControls& ZentMain::output(Channel c, Side s) {
    // Main counts from 0 and Line from 2, and Right adds 1; for example Line Right gives index 3,
    // matching the order set in buildContent.
    return outs_[static_cast<std::size_t>((c == Channel::Main ? 0 : 2) + (s == Side::Left ? 0 : 1))];
}

// Displays the record without changing it.
void ZentMain::showOutputStage() {
    for (OutputControls& o : outs_) {
        const double gain = stage::gain_field(rec, o.channel, o.side);
        o.gainText->setText(localNumber(stage::gain_text(gain)));
        {
            // Blocked so that setting the slider does not run onGainSlider, which would rewrite
            // the gain from the slider position and send it.
            const QSignalBlocker b(o.gain);
            o.gain->setValue(stage::gain_slider_position(gain));
        }
        showDelay(o);
        o.pol->setChecked(stage::pol_field(rec, o.channel, o.side));
        o.mute->setChecked(stage::mute_field(rec, o.channel, o.side));
    }
    // Blocked so that the mono handler does not rewrite the mode that is being shown.
    const QSignalBlocker b1(optStereo_), b2(optDualLeft_), b3(optDualRight_);
    optStereo_->setChecked(rec.mono_mode == MonoMode::Stereo);
    optDualLeft_->setChecked(rec.mono_mode == MonoMode::DualLeft);
    optDualRight_->setChecked(rec.mono_mode == MonoMode::DualRight);
}

void ZentMain::showDelay(OutputControls& o) {
    const int samples = stage::delay_field(rec, o.channel, o.side);
    {
        // Blocked so that showing the delay does not run onDelaySlider, its rule and its warning
        // again.
        const QSignalBlocker b(o.delay);
        o.delay->setValue(samples);
    }
    o.msText->setText(localNumber(stage::delay_ms_text(samples, rec.Fs)));
    o.mText->setText(localNumber(stage::delay_m_text(samples, rec.Fs)));
}

// The slider position becomes the gain in rec; the text shows the converted value, and sendGains
// sends it only when connected.
void ZentMain::onGainSlider(OutputControls& o, int value) {
    double& gain = stage::gain_field(rec, o.channel, o.side);
    gain = stage::gain_from_slider(value);
    o.gainText->setText(localNumber(stage::gain_text(gain)));
    sendGains();
}

void ZentMain::onGainEntered(OutputControls& o, const QString& text) {
    double& gain = stage::gain_field(rec, o.channel, o.side);
    const auto typed = stage::parse_entry(text.toStdString());
    // A valid entry is clamped to the channel's range. An entry that cannot be parsed leaves rec
    // unchanged, and the box shows the current gain again.
    if (typed) {
        gain = stage::clamp_gain(o.channel, *typed);
        o.gainText->setText(localNumber(stage::gain_text(gain)));
        // Moving the slider runs its handler, which quantises the gain to
        // tenths of a dB; a value that keeps the slider where it is stays as typed.
        o.gain->setValue(stage::gain_slider_position(gain));
        sendGains();
    } else {
        o.gainText->setText(localNumber(stage::gain_text(gain)));
    }
}

// When the rule returns a warning, the same side's other output is redisplayed from rec before the
// warning appears, because the rule may have reduced that delay.
void ZentMain::checkDelayRule(OutputControls& o) {
    if (auto warning = stage::apply_delay_rule(rec, o.channel, o.side)) {
        showDelay(output(o.channel == Channel::Main ? Channel::Line : Channel::Main, o.side));
        message(*warning);
    }
}

void ZentMain::onDelaySlider(OutputControls& o, int value) {
    // The slider value is the delay in samples, written to the record before the rule checks the
    // side.
    stage::delay_field(rec, o.channel, o.side) = static_cast<std::int16_t>(value);
    checkDelayRule(o);
    // Shown after the rule, so the slider and texts show any delay the rule changed.
    showDelay(o);
}

void ZentMain::onDelayEntered(OutputControls& o, const QString& text) {
    const auto typed = stage::parse_entry(text.toStdString());
    if (!typed) {
        showDelay(o);
        return;
    }
    // The typed value is taken as milliseconds and converted to whole samples at the record's
    // rate, and the texts show what that sample count gives back.
    const int samples = stage::delay_samples_from_ms(*typed, rec.Fs);
    stage::delay_field(rec, o.channel, o.side) = static_cast<std::int16_t>(samples);
    o.msText->setText(localNumber(stage::delay_ms_text(samples, rec.Fs)));
    o.mText->setText(localNumber(stage::delay_m_text(samples, rec.Fs)));
    o.delay->setValue(samples);  // runs the slider rule when it moves
    checkDelayRule(o);           // says nothing when the slider rule already reduced
}

void ZentMain::onMainLink(bool linked) {
    rec.main_link = linked;
    // While linked, the right driver button is off; its picture opens the left editor in any case.
    driverEqRight_->setEnabled(!linked);
    RedrawOverview();
}

void ZentMain::onLineLink(bool linked) {
    rec.line_link = linked;
    lineDriverEqRight_->setEnabled(!linked);
    RedrawOverview();
}

void ZentMain::onVolumeSlider(int value) {
    rec.volume = static_cast<std::int16_t>(value);
    // Volume text is set at once; the amplifier hears of it only when connected.
    volumeText_->setText(localNumber(link::volume_text(rec.volume)));
    // The value is taken now: a Connect on the line meanwhile reads the
    // amplifier's older volume into the record.
    if (connected_)
        runAmp(
            [this, v = rec.volume] {
                rec.volume = v;
                amp_->commands.update_volume();
            },
            link::OperationQueue::Kind::Volume);
}

void ZentMain::sendGains() {
    // Without a connected amplifier the gains wait for the next download.
    if (connected_) runAmp([this] { amp_->downloads.update_gain(); }, link::OperationQueue::Kind::Gain);
}

// ---------------------------------------------------------------------------
// Overview

void ZentMain::RedrawOverview() {
    clear_upper_vector_state();  // see ui/vector_state.h: the toolkit leaves it dirty
    // All seven pictures are drawn from the record in one call and moved into their widgets.
    graphs::OverviewPictures pics = graphs::draw_overview(rec);
    pctCrossover_->setPicture(std::move(pics.crossover));
    pctGlobal_->setPicture(std::move(pics.global));
    pctLineDriver_->setPicture(std::move(pics.line_driver));
    pctMainDriver_->setPicture(std::move(pics.main_driver));
    pctVoicing_->setPicture(std::move(pics.voicing));
    pctMainTotal_->setPicture(std::move(pics.main_total));
    pctLineTotal_->setPicture(std::move(pics.line_total));
    // The check view is refreshed from rec with the pictures, so it stays current after every
    // editor closes.
    checkView_->refresh(rec);
    // Polarity and gain are shown again after any editor, with the gain slider blocked so nothing
    // is rewritten or sent.
    for (OutputControls& o : outs_) {
        o.pol->setChecked(stage::pol_field(rec, o.channel, o.side));
        const double gain = stage::gain_field(rec, o.channel, o.side);
        o.gainText->setText(localNumber(stage::gain_text(gain)));
        const QSignalBlocker b(o.gain);
        o.gain->setValue(stage::gain_slider_position(gain));
    }
}

// Shows a restored design. With resend and a connection, the gains and the volume are sent again.
// The volume is captured when queued, as in onVolumeSlider.
void ZentMain::designRestored(bool resend) {
    show_output_stage(rec);
    tick_links(rec);
    if (resend && connected_) {
        sendGains();
        runAmp(
            [this, v = rec.volume] {
                rec.volume = v;
                amp_->commands.update_volume();
            },
            link::OperationQueue::Kind::Volume);
    }
}

void ZentMain::openEditor(const std::function<void()>& open) {
    // open runs a modal dialog to its end before the overview is redrawn from rec.
    open();
    RedrawOverview();
}

void ZentMain::openTotal() {
    openEditor([this] { Totalgraphform(rec, mod).exec(); });
}

// ---------------------------------------------------------------------------
// Connected state and what the amplifier operations report

void ZentMain::SetConnectedState() { set_connected_state(true); }
void ZentMain::SetNotConnectedState() { set_connected_state(false); }

// The IR entry follows the connection; set_ir_enabled can change it afterwards, and
// updateAmpControls applies both.
void ZentMain::set_connected_state(bool on) {
    connected_ = on;
    menus.ir_enabled = on;
    updateAmpControls();
}

void ZentMain::set_ir_enabled(bool enabled) {
    menus.ir_enabled = enabled;
    updateAmpControls();
}

void ZentMain::set_product_text(const std::string& text) { product_->setText(qs(text)); }

void ZentMain::show_volume(std::int16_t v) {
    rec.volume = v;
    // keeper_ can still be null while the window is being built, so it is checked first.
    if (keeper_) keeper_->adoptVolume();  // what the amplifier reports is no change to undo
    {
        // Blocked so that showing the amplifier's value does not run onVolumeSlider and send it
        // straight back.
        const QSignalBlocker b(volume_);
        volume_->setValue(v);
    }
    volumeText_->setText(localNumber(link::volume_text(v)));
}

void ZentMain::set_status(const std::string& text, std::optional<link::StatusColor> color) {
    // The aborted-download mark is found by exact text, so the controller's text must stay equal
    // to kDownloadAborted.
    if (text == kDownloadAborted) downloadAborted_ = true;
    status_->setText(qs(text));
    // Without a colour the background stays as it was. Red sets a fixed red, and Normal restores
    // the window's own base colour.
    if (color) {
        QPalette p = status_->palette();
        if (*color == link::StatusColor::Red)
            p.setColor(QPalette::Base, QColor(255, 90, 90));
        else
            p.setColor(QPalette::Base, palette().color(QPalette::Base));
        status_->setPalette(p);
    }
    // Painted at once, because callers such as flash_status and a running download do not return
    // to the event loop meanwhile.
    status_->repaint();
    emit statusChanged(status_->text());
}

void ZentMain::flash_status(const std::string& text) {
    // Red for the flash time before whatever follows ("Programming aborted",
    // "No response") can replace it; no events run meanwhile.
    set_status(text, link::StatusColor::Red);
    // The sleep blocks the event loop for the full 300 ms.
    std::this_thread::sleep_for(kStatusFlash);
    set_status(text, link::StatusColor::Normal);
}

void ZentMain::progress(int done, int total) {
    // Blocking starts once, at the first progress report of a download, and is undone only by
    // runDownload.
    if (downloading_ && !inputBlocked_) {
        // From the first frame on, clicks and keys meant for this window are
        // dropped until the download ends; boxes the download shows (a port
        // that does not open) still take their answer.
        inputBlocked_ = true;
        qApp->installEventFilter(this);
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
    // The bar is drawn at most once a display frame; the first and the last
    // count always show. The next write is on the wire meanwhile.
    if (done != 0 && done != total && progressClock_.isValid() && progressClock_.elapsed() < progressFrameMs_)
        return;
    // The clock restarts at each drawing, so the interval counts from the last drawn count.
    progressClock_.start();
    progress_->setRange(0, total);
    progress_->setValue(done);
    progress_->show();
    // The download does not wait for events itself; let the window paint.
    QCoreApplication::processEvents();
}

bool ZentMain::eventFilter(QObject* watched, QEvent* event) {
    // Outside a download every event passes.
    if (!inputBlocked_) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::Close:
        break;
    // Paint, resize, timer and other event types are never dropped.
    default:
        return false;
    }
    auto* w = qobject_cast<QWidget*>(watched);
    // Only input for widgets of this window is dropped; boxes with their own top-level window
    // still take clicks and keys.
    if (!w || w->window() != this) return false;
    // An accepted override keeps a key from triggering a menu shortcut.
    if (event->type() == QEvent::ShortcutOverride) event->accept();
    // An ignored close keeps the window open while the download runs; returning true drops the
    // event.
    if (event->type() == QEvent::Close) event->ignore();
    return true;
}

void ZentMain::message(const std::string& text) {
    // When a prompter is set, it answers in place of the message box, and likewise for input.
    if (prompter_) return prompter_->message(text);
    QMessageBox box(QMessageBox::NoIcon, kAppTitle, qs(text), QMessageBox::Ok, this);
    box.exec();
}

std::optional<std::string> ZentMain::input(const std::string& prompt, const std::string& title,
                                           const std::string& def) {
    if (prompter_) return prompter_->input(prompt, title, def);
    bool ok = false;
    const QString answer = QInputDialog::getText(this, qs(title), qs(prompt), QLineEdit::Normal, qs(def), &ok);
    // Cancel gives no value; OK gives the text, which may be empty.
    if (!ok) return std::nullopt;
    return answer.toStdString();
}

void ZentMain::onScanAmplifiers() {
    // Each scan waits its turn on the line like any other operation; the
    // address picked is the one every later frame goes to.
    auto scanner = [this](link::ScanRange range, const std::function<void(int)>& progress) {
        // The dialog is modal to the window while it scans, so the line is
        // free and the scan runs at once; the list is shared in case it ever
        // has to wait its turn.
        auto found = std::make_shared<std::vector<link::ScannedAmplifier>>();
        // The result is read right after runAmp returns. It holds the scan only if the queue ran
        // the operation before returning, which the comment above expects while the dialog is
        // modal.
        runAmp([this, found, range, progress] {
            *found = link::scan_line(*link_, mod, range, link::scan_time_out(settings_), progress);
        });
        return *found;
    };
    // The picked address is handed to the controller as decimal text.
    auto picked = [this](int address) { amp_->commands.set_com_address(std::to_string(address)); };
    auto* dialog = new ui::ScanDialog(this, scanner, picked);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Window-modal and shown without exec, so this method returns at once and the dialog deletes
    // itself when closed.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

void ZentMain::onProgramVenue() {
    // The whole run is one operation on the line: what is asked for meanwhile
    // waits until the window closes.
    runAmp([this] {
        VenueDialog dialog(*link_, settings_, mod, *this, link::scan_time_out(settings_), this);
        if (venueHook_) {
            // A hook, when set, runs once the dialog's own loop has started. The dialog is
            // accepted afterwards if the hook left it open, so exec returns. The dialog as context
            // drops the call if the dialog is gone.
            QTimer::singleShot(0, &dialog, [this, &dialog] {
                venueHook_(dialog);
                if (dialog.isVisible()) dialog.accept();
            });
        }
        dialog.exec();
    });
}

void ZentMain::runAmp(const std::function<void()>& op, link::OperationQueue::Kind kind) {
    // A transaction waits with events running; what is asked for meanwhile
    // waits its turn in the queue.
    queue_.run(op, kind);
}

void ZentMain::runDownload(const std::function<void()>& op) {
    runAmp([this, op] {
        // Setting downloading_ makes the first progress report block input.
        downloading_ = true;
        // A download that stops part way offers to run it again.
        for (;;) {
            downloadAborted_ = false;
            op();
            // The flag is cleared before each attempt, so only an abort in this attempt asks.
            // Choice 0 (Retry) runs the whole download again; any other answer leaves the loop.
            if (!downloadAborted_ || keeper_->asker().choose(kAbortedQuestion, {"Retry", "Cancel"}) != 0) break;
        }
        if (inputBlocked_) {
            // Input that queued up meanwhile is dropped before the window opens again.
            QCoreApplication::processEvents();
            qApp->removeEventFilter(this);
            QApplication::restoreOverrideCursor();
            inputBlocked_ = false;
        }
        progress_->hide();
        // Cleared last, so progress reports cannot block input again after the download.
        downloading_ = false;
    });
}

void ZentMain::updateAmpControls() {
    // Operations that take a while cannot be started twice: their controls
    // are off while anything is on the line. Gains, mutes and the volume
    // stay usable; their changes wait in the queue.
    const bool busy = queue_.busy();
    const bool on = connected_ && !busy;
    connect_->setEnabled(!busy);
    for (QWidget* w : std::initializer_list<QWidget*>{presetWrite_, dspUpdate_, power_, muteButton_}) w->setEnabled(on);
    for (QPushButton* b : presets_) b->setEnabled(on);
    for (QWidget* w : std::initializer_list<QWidget*>{volume_, volumeText_}) w->setEnabled(connected_);
    for (OutputControls& o : outs_) o.mute->setEnabled(connected_);
    for (QAction* a : {presLck_, showAdr_, setAdr_, versChk_}) a->setEnabled(on);
    // "Read ATB" reads a file and stays available without an amplifier.
    readAtb_->setEnabled(true);
    // IR control needs both a free line and the IR flag in menus.
    irCnt_->setEnabled(on && menus.ir_enabled);
    msSl_->setEnabled(on);
    // Both the submenu and its entry in the Settings menu are turned off.
    msSl_->menuAction()->setEnabled(on);
}

void ZentMain::closeEvent(QCloseEvent* event) {
    // A window with an operation on the line refuses to close, so nothing is cut off part way.
    if (queue_.busy()) {
        event->ignore();
        return;
    }
    // The keeper may refuse the close, for example when the user cancels a save question.
    if (!keeper_->mayClose()) {
        event->ignore();
        return;
    }
    // Runs only when the close goes ahead, before the traffic window is closed.
    keeper_->cleanExit();
    comForm_->close();
    QMainWindow::closeEvent(event);
}

// ---------------------------------------------------------------------------
// Files

bool ZentMain::loadSetupFile(const QString& path) {
    // A failed load shows its message and returns false before any display changes.
    const files::LoadResult r = files::load_setup_file(path.toStdString(), rec);
    if (!r.ok) {
        message(r.message);
        return false;
    }
    // A file made on another model is shown and sent at this amplifier's rate.
    dsp::design_tables_at(rec, rec.Fs);
    // The driver measurements kept beside the set-up file; a damaged side
    // file leaves the design loaded without them.
    if (const files::LoadResult d = files::load_driver_side_file(path.toStdString(), rec); !d.ok)
        set_status(d.message, std::nullopt);
    // The overview also shows the gains and polarities from the loaded record.
    RedrawOverview();
    {
        // Blocked so that showing the loaded mode does not run the mono handler.
        const QSignalBlocker b1(optStereo_), b2(optDualLeft_), b3(optDualRight_);
        optStereo_->setChecked(rec.mono_mode == MonoMode::Stereo);
        optDualLeft_->setChecked(rec.mono_mode == MonoMode::DualLeft);
        optDualRight_->setChecked(rec.mono_mode == MonoMode::DualRight);
    }
    // Each box is set and its handler called directly, as in tick_links, since setChecked alone
    // does nothing for a box that is already ticked.
    lineLink_->setChecked(rec.line_link);
    onLineLink(rec.line_link);
    mainLink_->setChecked(rec.main_link);
    onMainLink(rec.main_link);
    // The delay sliders take the loaded delays with their rule: a side whose
    // two delays exceed the limit is reduced, with its warning.
    for (OutputControls& o : outs_) {
        const int samples = stage::delay_field(rec, o.channel, o.side);
        // setValue runs onDelaySlider, and so the rule, only when the position changes. A slider
        // already at the loaded value gets the rule directly.
        if (o.delay->value() != samples)
            o.delay->setValue(samples);
        else
            checkDelayRule(o);
        showDelay(o);
    }
    return true;
}

bool ZentMain::saveSetupFile(const QString& path) {
    std::string error = files::save_setup_file(path.toStdString(), rec);
    // The side file is written only when the set-up file was written, and the first error found is
    // the one shown.
    if (error.empty()) error = files::save_driver_side_file(path.toStdString(), rec);
    if (!error.empty()) {
        message(error);
        return false;
    }
    return true;
}

bool ZentMain::readMeasurement(const QString& path) {
    // The calibration is applied only when one is loaded; otherwise null is passed.
    const auto r = files::import_measurement_file(path.toStdString(), rec, micCal_.freq.empty() ? nullptr : &micCal_);
    if (!r.ok) {
        set_status(r.message, std::nullopt);
        return false;
    }
    // The levels are taken from index 1 through Meas_count, so with Meas_count 3 they are entries
    // 1, 2 and 3; entry 0 is not included.
    const std::vector<double> levels(rec.Meas_Gain_P.begin() + 1, rec.Meas_Gain_P.begin() + 1 + rec.Meas_count);
    rec.measrange = static_cast<std::int16_t>(files::fitting_offset(levels));
    // For example, a calibrated import of a file named a.txt with 3 points reads "a.txt: 3 points,
    // calibrated".
    set_status(QFileInfo(path).fileName().toStdString() + ": " + std::to_string(rec.Meas_count) + " points" +
                   (micCal_.freq.empty() ? "" : ", calibrated"),
               std::nullopt);
    return true;
}

bool ZentMain::readCalibration(const QString& path) {
    files::MeasurementParse p = files::read_measurement_file(path.toStdString());
    if (!p.ok) {
        set_status(p.message, std::nullopt);
        return false;
    }
    // Replaces any earlier calibration; its phase column is dropped.
    micCal_ = std::move(p.points);
    micCal_.phase.clear();
    removeCal_->setEnabled(true);
    set_status("Calibration " + QFileInfo(path).fileName().toStdString() + ": " + std::to_string(micCal_.size()) +
                   " points",
               std::nullopt);
    return true;
}

void ZentMain::removeCalibration() {
    // Emptying the calibration makes later imports pass no calibration.
    micCal_ = {};
    removeCal_->setEnabled(false);
    set_status("Calibration removed", std::nullopt);
}

void ZentMain::setSmoothing(int fraction) {
    rec.Meas_smoothing = static_cast<std::uint8_t>(fraction);
    // Ticks exactly the entry whose fraction matches, by position in kSmoothingFractions.
    for (std::size_t i = 0; i < smoothingActions_.size(); ++i)
        smoothingActions_[i]->setChecked(files::kSmoothingFractions[i] == fraction);
}

// Loading and saving go through the keeper rather than straight to the file methods.
void ZentMain::onLoad() { keeper_->load({}); }

void ZentMain::onSave() { keeper_->save(); }

void ZentMain::onReadAtb() {
    const QString path = QFileDialog::getOpenFileName(this, "Read ATB", QString(), kAtbFilter);
    if (path.isEmpty()) {
        // A cancelled dialog also clears Meas_Read, so no measurement stays shown.
        rec.Meas_Read = false;  // a cancelled import hides the measurement too
        return;
    }
    readMeasurement(path);
}

void ZentMain::onImportFilters() {
    // Only a completed import redraws and records an undo step named "Import filters".
    if (importFiltersWithDialogs(this, rec, [this](const std::string& text) { message(text); })) {
        RedrawOverview();
        keeper_->commit("Import filters");
    }
}

// Imports from a given path and format without the file dialogs, then redraws and records the same
// undo step as the menu entry.
bool ZentMain::importFilters(const QString& path, files::FilterFormat format) {
    if (!importFiltersFromFile(this, rec, path, format, [this](const std::string& text) { message(text); }))
        return false;
    RedrawOverview();
    keeper_->commit("Import filters");
    return true;
}

void ZentMain::onExportFilters() {
    // Export reads rec only, so nothing is redrawn or committed.
    exportFiltersWithDialogs(this, rec, [this](const std::string& text) { message(text); });
}

void ZentMain::onPresetLock() {
    // Reading the lock byte, editing it and writing it back form one queued operation, so nothing
    // else goes on the line in between. A cancelled form writes nothing.
    runAmp([this] {
        PresetForm form(amp_->commands.GetPresetLockByte().lock, this);
        if (form.exec() == QDialog::Accepted) amp_->commands.SavePresetLockByte(form.lockByte());
    });
}

}  // namespace zent::ui
