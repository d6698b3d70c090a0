// zentdsp: the desktop tool.
//
//     zentdsp               the amplifier on the port chosen in "&Comm port"
//     zentdsp --simulator   a simulated amplifier stands in for a real one
//     zentdsp FILE.dsp      opens a set-up file after start-up
//
// With --simulator the tool starts zentdsp-ampsim (from its own folder) on a
// pseudo-terminal in a private temporary folder, and the port selected at
// start-up leads to it instead of its usual device. A simulator that has ended
// (killed, or crashed) is started again on the next Connect. The simulator is
// stopped when the tool ends, and goes with it should the tool die.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "files/design_state.h"
#include "link/port_map.h"
#include "model/settings.h"
#include "model/startup.h"
#include "ui/design_keeper.h"
#include "ui/main_window.h"
#include "ui/simulator_arguments.h"

namespace {

constexpr int kSimulatorStartMs = 15000;
constexpr int kSimulatorStopMs = 5000;

// The simulator process and its folder, for as long as the tool runs.
class Simulator {
public:
    // Starts the simulator; an empty error means it is ready at link().
    QString start(const QString& program, const QStringList& extra) {
        program_ = program;
        extra_ = extra;
        if (!dir_.isValid()) return "no temporary folder: " + dir_.errorString();
        link_ = dir_.filePath("ttyAMP");
        process_.setProgram(program);
        process_.setArguments(QStringList{"--link", link_} + extra);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process_.start();
        if (!process_.waitForStarted(kSimulatorStartMs)) return process_.errorString();
        // The simulator says "ready DEVICE" once its link is in place.
        QElapsedTimer clock;
        clock.start();
        QByteArray out;
        while (!out.contains('\n')) {
            const qint64 left = kSimulatorStartMs - clock.elapsed();
            if (left <= 0 || !process_.waitForReadyRead(static_cast<int>(left)))
                return process_.state() == QProcess::Running ? QString("it did not get ready in time")
                                                             : QString("it ended before it was ready");
            out += process_.readAllStandardOutput();
        }
        if (!out.startsWith("ready ")) return QString::fromLocal8Bit(out).trimmed();
        return {};
    }

    ~Simulator() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(kSimulatorStopMs)) {
            process_.kill();
            process_.waitForFinished(kSimulatorStopMs);
        }
    }

    [[nodiscard]] const QString& link() const { return link_; }

    // Starts the simulator again, on the same link, when it has ended; an
    // empty error when it runs.
    QString restart_if_ended() {
        if (process_.state() != QProcess::NotRunning) return {};
        return start(program_, extra_);
    }

private:
    QString program_;
    QStringList extra_;
    QTemporaryDir dir_{QDir::tempPath() + "/zentdsp-sim-XXXXXX"};
    QProcess process_;
    QString link_;
};

// SIGTERM, SIGINT and SIGHUP end the tool as "&Close" does, so that the
// simulator and its folder are cleaned up. The handler notes the request and
// writes a byte; the event loop (or a message box's own loop) reads it. The
// note ends the start-up steps that run before the event loop.
int g_signal_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_stop_requested = 0;

void on_signal(int) {
    g_stop_requested = 1;
    const char b = 1;
    [[maybe_unused]] const auto n = ::write(g_signal_pipe[1], &b, 1);
}

bool stop_requested() { return g_stop_requested != 0; }

void quit_on_signals(QApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signal_pipe) != 0) return;
    auto* notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char b = 0;
        [[maybe_unused]] const auto n = ::read(g_signal_pipe[0], &b, 1);
        // Nobody may be there to answer "Save changes?": an unsaved design
        // is kept for recovery at the next start instead.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<zent::ui::ZentMain*>(top)) main->keeper().keepForRecovery();
        QApplication::closeAllWindows();
        QApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

// The settings file lives beside the program in a build tree. An installed
// program (its desktop entry installed beside it) keeps them in the user's
// configuration folder, even when it could write to its own folder.
QString program_dir_for_settings() {
    const QDir bin(QCoreApplication::applicationDirPath());
    if (QFileInfo::exists(bin.filePath("../share/applications/zentdsp.desktop"))) return {};
    return bin.path();
}

}  // namespace

int main(int argc, char** argv) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Set-up tool for the DSP of two-way amplifiers.");
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption simulator("simulator",
                                       "Start a simulated amplifier and put it on the port selected at start-up.");
    const QCommandLineOption product("product", "Product code the simulated amplifier reports (2, 3 or 5).", "code",
                                     "2");
    parser.addOption(simulator);
    parser.addOption(product);
    parser.addPositionalArgument("file", "A set-up file (*.dsp) to load after start-up.", "[file]");

    // --help and --version are answered before the windowing system is
    // reached, so that they need no display. Everything else, the options
    // of Qt itself among them, is checked once the application exists.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    parser.parse(arguments);
    if (parser.isSet(version)) {
        std::printf("zentdsp %s\n", ZENT_VERSION);
        return 0;
    }
    if (parser.isSet(help)) {
        const QCoreApplication console(argc, argv);
        parser.showHelp(0);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("zentdsp");
    QApplication::setApplicationDisplayName("Zent DSP");
    QApplication::setApplicationVersion(ZENT_VERSION);
    QApplication::setDesktopFileName("zentdsp");
    QApplication::setWindowIcon(QIcon::fromTheme("zentdsp", QIcon(":/zentdsp.svg")));
    // Numbers in files and on the wire use "."; the windows show the user's
    // separator themselves.
    std::setlocale(LC_NUMERIC, "C");
    quit_on_signals(app);
    parser.process(app);

    const std::string dir = zent::default_settings_dir(program_dir_for_settings().toStdString());
    zent::ui::MainWindowOptions options;
    options.settings_path = dir + "/setup.ini";
    options.log_path = dir + "/Log.txt";
    options.autosave_dir = QString::fromStdString(zent::files::autosave_folder());

    std::unique_ptr<Simulator> sim;
    if (parser.isSet(simulator)) {
        sim = std::make_unique<Simulator>();
        const QString program = QDir(QCoreApplication::applicationDirPath()).filePath("zentdsp-ampsim");
        auto settings = std::make_shared<zent::Settings>(options.settings_path);
        // The simulator paces its line at the speed start-up will select, so
        // that a download takes as long as it would on the wire.
        const QString error = sim->start(program, zent::ui::simulator_arguments(*settings, parser.value(product)));
        if (!error.isEmpty()) {
            QMessageBox::warning(nullptr, "Zent DSP", "The amplifier simulator did not start: " + error);
            sim.reset();
            if (stop_requested()) return 0;
        } else {
            const std::uint8_t port = zent::remembered_port(*settings);
            const std::string link = sim->link().toStdString();
            options.resolver = [settings, port, link](std::uint8_t n) {
                return n == port ? link : zent::link::port_device(*settings, n);
            };
            options.title_note = QString("simulated amplifier on COM%1").arg(port);
            options.before_connect = [&sim] {
                if (const QString why = sim->restart_if_ended(); !why.isEmpty())
                    QMessageBox::warning(nullptr, "Zent DSP", "The amplifier simulator did not start again: " + why);
            };
        }
    }

    if (stop_requested()) return 0;
    zent::ui::ZentMain window(options);
    window.show();
    // The design of a session that ended without a chance to save comes first.
    const bool recovered = !stop_requested() && window.keeper().offerRecovery();
    if (!recovered && !parser.positionalArguments().isEmpty() && !stop_requested())
        window.keeper().load(parser.positionalArguments().front());
    // A signal that came while a start-up message box was shown closed the
    // box and the window, but there was no event loop yet to end.
    if (stop_requested()) return 0;
    return app.exec();
}
