// The main window: the output stage of the amplifier (gain, delay, polarity,
// mute, volume, links, mono input), the seven overview pictures that open the
// editor windows, the amplifier buttons and the menus.
//
// The window owns the one setup record, the module values, the settings file
// and the amplifier link, and hands them to every other window. It shows what
// the amplifier operations report (status field, message and input boxes,
// progress of a download); message and input boxes go through a Prompter
// that tests replace.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "files/measurement.h"
#include "link/amp_controller.h"
#include "link/com_link.h"
#include "link/interfaces.h"
#include "link/operation_queue.h"
#include "link/serial_port.h"
#include "link/traffic_log.h"
#include "model/module_values.h"
#include "model/output_stage.h"
#include "model/settings.h"
#include "files/filter_interchange.h"
#include "model/setup_record.h"
#include "model/startup.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace zent::graphs {
class PictureWidget;
}

namespace zent::ui {

class CheckView;
class VenueDialog;
class ComForm;
class DesignKeeper;
class ScrollFrame;
class EntryBox;

struct MainWindowOptions {
    std::string settings_path;  // the settings file "setup.ini"
    std::string log_path;       // the traffic log "Log.txt"
    // The byte port; null: a serial port of the window's own.
    link::SerialPort* port = nullptr;
    // Port number -> device; null: the "Ports" map of the settings file.
    link::PortResolver resolver;
    // Shown in the window title, e.g. which port the simulator is on.
    QString title_note;
    // Run before every Connect, e.g. to start a simulator that has ended.
    std::function<void()> before_connect;
    // Where the design is autosaved; empty: no autosave.
    QString autosave_dir;
};

class ZentMain : public QMainWindow,
                 public link::StatusSink,
                 public link::Prompter,
                 public link::AmpView,
                 private StartupHooks,
                 private PortProber {
    Q_OBJECT

public:
    // Builds the window and runs the start-up sequence (settings file, port
    // and speed, port probe, defaults, overview).
    explicit ZentMain(MainWindowOptions options, QWidget* parent = nullptr);
    ~ZentMain() override;

    // The one setup record and the values beside it.
    SetupRecord rec;
    ModuleValues mod;
    CommMenus menus;

    [[nodiscard]] link::AmpController& amp() { return *amp_; }
    [[nodiscard]] Settings& settings() { return settings_; }
    [[nodiscard]] ComForm* comForm() const { return comForm_; }
    [[nodiscard]] ScrollFrame* frame() const { return frame_; }
    // Undo, A/B, the file the design came from and its autosave.
    [[nodiscard]] DesignKeeper& keeper() { return *keeper_; }

    // Shows the record again after it was replaced as a whole (undo, A/B);
    // `resend`: a connected amplifier gets the gains, mutes and volume again.
    void designRestored(bool resend = true);

    // Runs one amplifier operation now, or after the one on the line.
    void runAmp(const std::function<void()>& op,
                link::OperationQueue::Kind kind = link::OperationQueue::Kind::Other);
    // Runs a download: the window takes no input and shows its progress.
    // A download that stops part way offers to run it again.
    void runDownload(const std::function<void()>& op);

    // Runs inside "Program Venue…" instead of the user (tests drive the dialog).
    void setVenueHook(std::function<void(VenueDialog&)> hook) { venueHook_ = std::move(hook); }

    // Message and input boxes go here instead of real boxes (tests); null
    // restores the real boxes.
    void setPrompter(link::Prompter* prompter) { prompter_ = prompter; }

    // Redraws the seven overview pictures and shows the polarity boxes and
    // gains from the record.
    void RedrawOverview();
    void SetConnectedState();
    void SetNotConnectedState();
    [[nodiscard]] bool connected() const { return connected_; }

    // File operations behind the "&File" menu and "Read ATB", without dialogs.
    bool loadSetupFile(const QString& path);
    bool saveSetupFile(const QString& path);
    // A successful import names the file and its points in the status field
    // and fits the measurement offset to the curve; a refusal shows the reason.
    bool readMeasurement(const QString& path);
    // The microphone calibration applied to every import until it is removed.
    bool readCalibration(const QString& path);
    void removeCalibration();
    [[nodiscard]] const files::MeasurementPoints& calibration() const { return micCal_; }
    // Display smoothing of the overlay, 1/fraction octave (0 none).
    void setSmoothing(int fraction);
    // "Import filters…" after its file dialog: reads the file, shows the
    // report and changes the design only when the report is accepted.
    bool importFilters(const QString& path, files::FilterFormat format);

    // The output stage as the record holds it: gains, delays, polarity,
    // mutes, links and mono input, into the controls.
    void showOutputStage();

    // link::StatusSink
    void set_status(const std::string& text, std::optional<link::StatusColor> color) override;
    void flash_status(const std::string& text) override;
    void progress(int done, int total) override;
    // link::Prompter
    void message(const std::string& text) override;
    std::optional<std::string> input(const std::string& prompt, const std::string& title,
                                     const std::string& def) override;
    // link::AmpView
    void set_connected_state(bool connected) override;
    void set_ir_enabled(bool enabled) override;
    void set_product_text(const std::string& text) override;
    void show_volume(std::int16_t volume) override;

signals:
    // Every text the status field shows, in order.
    void statusChanged(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Swallows input meant for this window while a download runs.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    files::MeasurementPoints micCal_;
    std::vector<QAction*> smoothingActions_;
    QAction* removeCal_ = nullptr;

    struct OutputControls {
        stage::Channel channel;
        stage::Side side;
        QScrollBar* gain = nullptr;
        EntryBox* gainText = nullptr;
        QScrollBar* delay = nullptr;
        EntryBox* msText = nullptr;
        QLineEdit* mText = nullptr;
        QCheckBox* pol = nullptr;
        QCheckBox* mute = nullptr;
    };

    // Building.
    QWidget* buildContent();
    QWidget* buildOutput(OutputControls& o, const QString& title, const QString& name);
    QWidget* buildAmplifierBar();
    QWidget* buildTile(graphs::PictureWidget*& picture, const char* pictureName, const QString& caption,
                       std::initializer_list<QPushButton*> buttons);
    QPushButton* makeButton(const QString& caption, const char* name, const QString& tip = {});
    void buildMenus();
    void connectOutput(OutputControls& o);

    // StartupHooks
    void set_not_connected_state() override { SetNotConnectedState(); }
    void clear_status_and_product() override;
    void show_output_stage(const SetupRecord&) override;
    void design_tables(SetupRecord& r) override;
    void tick_links(const SetupRecord&) override;
    void redraw_overview() override { RedrawOverview(); }
    void init_frame() override;
    void show_traffic_window(bool visible) override;
    // PortProber
    bool ProbeComPort(std::uint8_t n, std::uint8_t speed_code) override;

    // Output stage rules.
    OutputControls& output(stage::Channel c, stage::Side s);
    void onGainSlider(OutputControls& o, int value);
    void onGainEntered(OutputControls& o, const QString& text);
    void onDelaySlider(OutputControls& o, int value);
    void onDelayEntered(OutputControls& o, const QString& text);
    void showDelay(OutputControls& o);
    void checkDelayRule(OutputControls& o);
    void onMainLink(bool linked);
    void onLineLink(bool linked);
    void onVolumeSlider(int value);
    void sendGains();

    // Menus and buttons.
    void showPortMenus();
    void openEditor(const std::function<void()>& open);
    void openTotal();
    void onLoad();
    void onSave();
    void onReadAtb();
    void onImportFilters();
    void onExportFilters();
    void onPresetLock();
    void onScanAmplifiers();
    void onProgramVenue();
    // Switches the amplifier controls by the connected state and the queue.
    void updateAmpControls();

    MainWindowOptions options_;
    std::function<void(VenueDialog&)> venueHook_;
    Settings settings_;
    std::unique_ptr<link::SerialPort> ownPort_;
    std::unique_ptr<link::TrafficLog> log_;
    std::unique_ptr<link::ComLink> link_;
    std::unique_ptr<link::AmpController> amp_;
    link::OperationQueue queue_;
    link::Prompter* prompter_ = nullptr;
    DesignKeeper* keeper_ = nullptr;

    bool connected_ = false;
    bool downloading_ = false;
    bool inputBlocked_ = false;
    bool downloadAborted_ = false;  // the running download said "Programming aborted"

    ScrollFrame* frame_ = nullptr;
    QWidget* content_ = nullptr;
    ComForm* comForm_ = nullptr;

    std::array<OutputControls, 4> outs_{};
    QCheckBox* mainLink_ = nullptr;
    QCheckBox* lineLink_ = nullptr;
    QRadioButton* optStereo_ = nullptr;
    QRadioButton* optDualLeft_ = nullptr;
    QRadioButton* optDualRight_ = nullptr;
    QScrollBar* volume_ = nullptr;
    QLineEdit* volumeText_ = nullptr;
    QLineEdit* status_ = nullptr;
    QLineEdit* product_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QElapsedTimer progressClock_;  // since the bar was last drawn
    int progressFrameMs_ = 16;     // one frame of the display
    QPushButton* timerButton_ = nullptr;
    QLabel* portInfo_ = nullptr;  // which device the selected port is
    link::PortResolver resolver_;

    QPushButton* connect_ = nullptr;
    QPushButton* power_ = nullptr;
    QPushButton* muteButton_ = nullptr;
    QPushButton* dspUpdate_ = nullptr;
    QPushButton* presetWrite_ = nullptr;
    CheckView* checkView_ = nullptr;
    std::array<QPushButton*, 8> presets_{};
    QPushButton* driverEqRight_ = nullptr;
    QPushButton* lineDriverEqRight_ = nullptr;

    graphs::PictureWidget* pctGlobal_ = nullptr;
    graphs::PictureWidget* pctCrossover_ = nullptr;
    graphs::PictureWidget* pctMainDriver_ = nullptr;
    graphs::PictureWidget* pctLineDriver_ = nullptr;
    graphs::PictureWidget* pctVoicing_ = nullptr;
    graphs::PictureWidget* pctMainTotal_ = nullptr;
    graphs::PictureWidget* pctLineTotal_ = nullptr;

    std::array<QAction*, 17> portActions_{};  // 1..16
    std::array<QAction*, 3> speedActions_{};
    QAction* presLck_ = nullptr;
    QAction* irCnt_ = nullptr;
    QMenu* msSl_ = nullptr;
    QAction* readAtb_ = nullptr;
    QAction* showAdr_ = nullptr;
    QAction* setAdr_ = nullptr;
    QAction* versChk_ = nullptr;
};

}  // namespace zent::ui
