/*
 * Keeps the undo history, file state, autosave and A/B slots of the main window's design. Edits
 * are not announced: an application-wide event filter schedules a commit after each mouse, key or
 * wheel release and after a dialog hides. commit then turns any difference between the record and
 * the last captured state into an undo step. shown_ holds that last state, savedFile_ holds the
 * file form as last saved or loaded, and applying_ stops commits while a restore writes the
 * record. begin must run once the record holds the starting design.
 */
#include "ui/design_keeper.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>
#include <QUndoStack>

#include "files/atomic_write.h"
#include "ui/main_window.h"

namespace zent::ui {

namespace {

constexpr int kAutosaveMs = 60 * 1000;
constexpr qint64 kMergeMs = 1000;  // steps of one name this close together are one
constexpr const char* kSetupFilter = "Zent DSP Files (*.dsp)";
constexpr const char* kSlotNames[2] = {"A", "B"};

// One undo step: the design before and after a change, applied through DesignKeeper::apply.
class DesignStep : public QUndoCommand {
public:
    DesignStep(DesignKeeper& keeper, files::DesignState before, files::DesignState after, const QString& name,
               bool mergeable)
        : QUndoCommand(name),
          keeper_(keeper),
          before_(std::move(before)),
          after_(std::move(after)),
          mergeable_(mergeable) {}

    // The change is already in the record when the step is pushed.
    void redo() override {
        // QUndoStack::push calls redo at once. The first call only notes the push, because the
        // record already holds the change; later redos restore after_.
        if (std::exchange(pushed_, true)) keeper_.apply(after_);
    }
    void undo() override { keeper_.apply(before_); }
    // A shared id lets QUndoStack offer each new step to the step on top for merging.
    [[nodiscard]] int id() const override { return 1; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = static_cast<const DesignStep*>(other);
        // The incoming step decides: it merges only when commit marked it mergeable and its name
        // matches. The merged step keeps its own before_, so one undo goes back past both.
        if (!next->mergeable_ || next->text() != text()) return false;
        after_ = next->after_;
        return true;
    }

private:
    DesignKeeper& keeper_;
    files::DesignState before_, after_;
    bool mergeable_;
    bool pushed_ = false;
};

}  // namespace

// The first button takes the accept role and the rest the reject role. Escape presses the last
// button, so with Save, Discard and Cancel it returns 2; indexOf gives -1 if no listed button was
// clicked.
int BoxAsker::choose(const QString& text, const QStringList& buttons) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text, QMessageBox::NoButton,
                    parent_);
    QList<QAbstractButton*> added;
    for (int i = 0; i < buttons.size(); ++i)
        added << box.addButton(buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    if (!added.isEmpty()) box.setEscapeButton(added.last());
    box.exec();
    return static_cast<int>(added.indexOf(box.clickedButton()));
}

DesignKeeper::DesignKeeper(ZentMain& window, QString autosave_dir)
    : QObject(&window), w_(window), boxAsker_(&window), autosaveDir_(std::move(autosave_dir)) {
    stack_ = new QUndoStack(this);
    baseTitle_ = w_.windowTitle();
    buildEditMenu();
    buildSlotBar();
    // Overwrite confirmation is turned off here because saveTo asks itself, also for paths given
    // without the picker.
    pickSaveFile = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(&w_, "Save", suggested, kSetupFilter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
    pickLoadFile = [this] { return QFileDialog::getOpenFileName(&w_, "Load", path_, kSetupFilter); };
    connect(&autosaveTimer_, &QTimer::timeout, this, &DesignKeeper::autosaveNow);
    autosaveTimer_.setInterval(kAutosaveMs);
    if (!autosaveDir_.isEmpty() && QDir().mkpath(autosaveDir_)) {
        // One running tool owns the autosave; a second one neither offers
        // nor overwrites it. The lock of a killed tool is stale and is taken over.
        lock_ = std::make_unique<QLockFile>(QDir(autosaveDir_).filePath("autosave.lock"));
        // A value of 0 turns off the age test, so only a lock whose process no longer runs is
        // taken over. Without the lock the timer never starts and autosaveNow does nothing.
        lock_->setStaleLockTime(0);
        if (lock_->tryLock())
            autosaveTimer_.start();
        else
            lock_.reset();
    }
    // Filtering the events of every object in the application lets edits in any window produce a
    // commit.
    qApp->installEventFilter(this);
}

void DesignKeeper::begin() {
    // The current record becomes the baseline, with an empty history, an empty path and no unsaved
    // changes.
    shown_ = files::capture_design(w_.rec);
    shownRec_ = w_.rec;
    stack_->clear();
    markSaved({});
}

DesignKeeper::~DesignKeeper() { qApp->removeEventFilter(this); }

void DesignKeeper::buildEditMenu() {
    auto* edit = new QMenu("&Edit", &w_);
    edit->setObjectName("EditMenu");
    const QList<QAction*> menus = w_.menuBar()->actions();
    // The Edit menu goes before the second menu-bar entry, which places it after the first; with
    // fewer than two entries it is appended.
    w_.menuBar()->insertMenu(menus.size() > 1 ? menus[1] : nullptr, edit);
    undo_ = stack_->createUndoAction(edit, "Undo");
    undo_->setObjectName("Undo");
    undo_->setShortcut(QKeySequence::Undo);
    redo_ = stack_->createRedoAction(edit, "Redo");
    redo_->setObjectName("Redo");
    redo_->setShortcut(QKeySequence::Redo);
    edit->addAction(undo_);
    edit->addAction(redo_);
}

void DesignKeeper::buildSlotBar() {
    auto* bar = new QToolBar("A/B", &w_);
    bar->setObjectName("ABBar");
    bar->setMovable(false);
    const auto button = [&](const QString& text, const QString& name, const QString& tip, auto slot) {
        auto* b = new QPushButton(text, bar);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
    };
    for (int i = 0; i < 2; ++i) {
        const QString s = kSlotNames[i];
        button("Store as " + s, "Store" + s, "Keep the design as it is now in slot " + s,
               [this, i] { storeSlot(i); });
    }
    for (int i = 0; i < 2; ++i) {
        const QString s = kSlotNames[i];
        button("Recall " + s, "Recall" + s, "Bring back the design of slot " + s + " (and send it when connected)",
               [this, i] { recallSlot(i); });
    }
    button("A/B on presets", "ABPresets", "Write A and B into two presets; then Recall switches by preset recall",
           [this] { slotsToPresets(); });
    slotLabel_ = new QLabel(bar);
    slotLabel_->setObjectName("ABState");
    slotLabel_->setContentsMargins(8, 0, 0, 0);
    bar->addWidget(slotLabel_);
    w_.addToolBar(Qt::TopToolBarArea, bar);
}

// ---------------------------------------------------------------------------
// Steps

bool DesignKeeper::commit(const QString& name) {
    // A restore in progress writes the record, so committing then would record the restore itself
    // as a new step.
    if (applying_) return false;
    files::DesignState now = files::capture_design(w_.rec);
    if (now == shown_) return false;
    const QString n = name.isEmpty() ? QString::fromStdString(files::describe_change(shownRec_, w_.rec)) : name;
    // Only unnamed steps merge: two edits with the same generated description less than 1000 ms
    // apart become one undo step. A named step, such as a load, always stands alone.
    const bool mergeable =
        name.isEmpty() && n == lastName_ && lastStep_.isValid() && lastStep_.elapsed() < kMergeMs;
    auto* step = new DesignStep(*this, shown_, now, n, mergeable);
    shown_ = std::move(now);
    shownRec_ = w_.rec;
    lastName_ = n;
    lastStep_.restart();
    stack_->push(step);
    showState();
    return true;
}

void DesignKeeper::adoptVolume() {
    // Folds a volume change into the baseline, so the next commit does not turn it into an undo
    // step.
    shown_.volume = w_.rec.volume;
    shownRec_.volume = w_.rec.volume;
}

void DesignKeeper::apply(const files::DesignState& state) {
    applying_ = true;
    restore_design(state, w_.rec);
    shown_ = state;
    shownRec_ = w_.rec;
    lastName_.clear();  // an undone step is not merged into
    w_.designRestored();
    // An open editor shows the record again at once.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && qobject_cast<QDialog*>(top))
            QMetaObject::invokeMethod(top, "reloadFromRecord", Qt::DirectConnection);
    applying_ = false;
    showState();
}

void DesignKeeper::scheduleCommit() {
    if (commitPending_) return;
    commitPending_ = true;
    // The zero-delay timer runs after the current event is handled, so the change that event
    // caused is already in the record. The flag folds a burst of events into one commit.
    QTimer::singleShot(0, this, [this] {
        commitPending_ = false;
        commit();
    });
}

bool DesignKeeper::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        scheduleCommit();
        break;
    case QEvent::Show:
        // The undo shortcuts work in the editor windows too.
        if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow() &&
                                                           !dialog->actions().contains(undo_)) {
            // The contains check keeps a dialog that is shown again from getting the actions
            // twice.
            dialog->addAction(undo_);
            dialog->addAction(redo_);
        }
        break;
    case QEvent::Hide:
        // Closing an editor commits whatever it changed, even without a further release event.
        if (qobject_cast<QDialog*>(watched)) scheduleCommit();
        break;
    default:
        break;
    }
    // Returning false lets every event go on to its target.
    return false;
}

// ---------------------------------------------------------------------------
// Files

bool DesignKeeper::modified() const { return files::capture_design(w_.rec).file != savedFile_; }

void DesignKeeper::markSaved(const QString& path) {
    path_ = path;
    savedFile_ = files::capture_design(w_.rec).file;
    showState();
}

void DesignKeeper::showState() {
    const QString name = path_.isEmpty() ? QString("Untitled") : QFileInfo(path_).fileName();
    // Qt replaces [*] with its modified mark while windowModified is set, giving for example
    // "Untitled*" followed by " - " and the title taken at construction.
    w_.setWindowTitle(name + "[*] - " + baseTitle_);
    w_.setWindowModified(modified());
    QString slot = slotText();
    if (slotLabel_) slotLabel_->setText(slot);
}

QString DesignKeeper::slotText() const {
    if (active_ < 0) return "Active: none";
    QString text = QString("Active: %1").arg(kSlotNames[active_]);
    if (slotPresets_) text += QString(" (preset %1)").arg((*slotPresets_)[static_cast<std::size_t>(active_)]);
    // For example, "Active: B (preset 3), changed since" when B was written to preset 3 and the
    // record now differs from slot B.
    if (slots_[static_cast<std::size_t>(active_)] != files::capture_design(w_.rec)) text += ", changed since";
    return text;
}

bool DesignKeeper::askToSaveChanges() {
    // Pending edits are committed first so they count as modified; Cancel, or closing the box,
    // returns false.
    commit();
    if (!modified()) return true;
    switch (asker_->choose("Save changes?", {"Save", "Discard", "Cancel"})) {
    case 0:
        return save();
    case 1:
        return true;
    default:
        return false;
    }
}

bool DesignKeeper::load(const QString& path) {
    if (!askToSaveChanges()) return false;
    const QString file = path.isEmpty() ? pickLoadFile() : path;
    if (file.isEmpty()) return false;
    // The loaded design becomes a named step and the saved baseline, so it can be undone but is
    // not counted as modified.
    if (!w_.loadSetupFile(file)) return false;
    commit("Load " + QFileInfo(file).fileName());
    markSaved(file);
    return true;
}

bool DesignKeeper::save() {
    commit();
    QString path = pickSaveFile(path_);
    if (path.isEmpty()) return false;
    // A name typed without the extension gets ".dsp", and saveTo then asks before replacing an
    // existing file.
    if (!path.endsWith(".dsp", Qt::CaseInsensitive)) path += ".dsp";
    return saveTo(path);
}

bool DesignKeeper::saveTo(const QString& path) {
    if (QFileInfo::exists(path) &&
        asker_->choose(QString("%1 already exists. Replace it?").arg(QFileInfo(path).fileName()),
                       {"Replace", "Cancel"}) != 0)
        return false;
    if (!w_.saveSetupFile(path)) return false;
    markSaved(path);
    return true;
}

// After keepForRecovery the window closes without asking, and the autosave keeps the changes.
bool DesignKeeper::mayClose() { return keepForRecovery_ || askToSaveChanges(); }

void DesignKeeper::cleanExit() {
    autosaveTimer_.stop();
    // Only the lock holder owns the autosave file, and the file is kept when recovery was asked
    // for.
    if (lock_ && !keepForRecovery_) QFile::remove(autosavePath());
}

void DesignKeeper::keepForRecovery() {
    // The file is written first; the flag then stops mayClose from asking and cleanExit from
    // deleting it.
    autosaveNow();
    keepForRecovery_ = true;
}

// ---------------------------------------------------------------------------
// Autosave

QString DesignKeeper::autosavePath() const {
    return autosaveDir_.isEmpty() ? QString() : QDir(autosaveDir_).filePath(files::kAutosaveName);
}

void DesignKeeper::autosaveNow() {
    if (!lock_) return;
    commit();
    // Only a design with unsaved changes is worth offering again.
    if (!modified()) {
        // An unmodified design leaves no autosave file, so a later start offers nothing.
        QFile::remove(autosavePath());
        return;
    }
    const std::string error =
        files::write_file_atomically(autosavePath().toStdString(), files::capture_design(w_.rec).file);
    // A failed write is shown in red, and autosaved is not emitted.
    if (!error.empty()) {
        w_.set_status("Autosave failed: " + error, link::StatusColor::Red);
        return;
    }
    emit autosaved();
}

bool DesignKeeper::offerRecovery() {
    if (!lock_ || !QFileInfo::exists(autosavePath())) return false;
    const int answer = asker_->choose(
        "Zent DSP did not end properly last time. Its unsaved design was kept. Recover it?", {"Recover", "Discard"});
    // Discard, or closing the box, deletes the kept file so it is not offered again.
    if (answer != 0) {
        QFile::remove(autosavePath());
        return false;
    }
    if (!w_.loadSetupFile(autosavePath())) return false;
    // markSaved is not called, so the recovered design counts as modified and is autosaved again.
    commit("Recover unsaved design");
    showState();  // no file name: the recovered design is not saved anywhere yet
    return true;
}

// ---------------------------------------------------------------------------
// A/B

void DesignKeeper::storeSlot(int slot) {
    commit();
    slots_[static_cast<std::size_t>(slot)] = files::capture_design(w_.rec);
    slotPresets_.reset();  // the presets hold the slots as they were
    active_ = slot;
    showState();
}

void DesignKeeper::recallSlot(int slot) {
    // Callers in this file pass 0 for A or 1 for B.
    const auto& state = slots_[static_cast<std::size_t>(slot)];
    if (!state) {
        w_.message(QString("Slot %1 is empty: store a design as %1 first.").arg(kSlotNames[slot]).toStdString());
        return;
    }
    // Pending edits become their own step before the recall, so an undo first returns to them
    // rather than going past them.
    commit();
    restore_design(*state, w_.rec);
    commit(QString("Recall %1").arg(kSlotNames[slot]));
    active_ = slot;
    // applying_ keeps anything that designRestored triggers from committing a step.
    applying_ = true;
    w_.designRestored(false);
    applying_ = false;
    showState();
    if (!w_.connected()) return;
    if (slotPresets_) {
        // Presets are numbered from 1 for the user and from 0 for PresetRecall, so preset 3 is
        // recalled as index 2.
        const int index = (*slotPresets_)[static_cast<std::size_t>(slot)] - 1;
        w_.runAmp([this, index] { w_.amp().commands.PresetRecall(index); });
    } else {
        // Without presets, the recalled design is sent as a full DSP update.
        w_.runDownload([this] { w_.amp().downloads.DSPUpdate(); });
    }
}

bool DesignKeeper::slotsToPresets() {
    if (!slots_[0] || !slots_[1]) {
        w_.message("Store a design as A and one as B first.");
        return false;
    }
    if (!w_.connected()) {
        w_.message("Connect to the amplifier first.");
        return false;
    }
    std::array<int, 2> presets{};
    for (int i = 0; i < 2; ++i) {
        const auto answer = w_.input(QString("Preset for %1 (1 to 7)").arg(kSlotNames[i]).toStdString(),
                                     "A/B on presets", std::to_string(i + 1));
        if (!answer) return false;
        bool ok = false;
        const int p = QString::fromStdString(*answer).trimmed().toInt(&ok);
        // Each answer must be from 1 to 7, and B's must differ from A's; the suggested answers are
        // 1 and 2.
        if (!ok || p < 1 || p > 7 || (i == 1 && p == presets[0])) {
            w_.message("Choose two different presets from 1 to 7.");
            return false;
        }
        presets[static_cast<std::size_t>(i)] = p;
    }
    commit();
    const files::DesignState current = files::capture_design(w_.rec);
    bool written = true;
    applying_ = true;  // the record holds A, then B, only while they are written
    // Writing stops at the first preset that fails, and the design shown before is restored in
    // every case.
    for (std::size_t i = 0; i < 2 && written; ++i) {
        restore_design(*slots_[i], w_.rec);
        const auto preset = static_cast<std::uint8_t>(presets[i]);
        written = false;
        w_.runDownload([&] { written = w_.amp().downloads.Preset_load_eprom(preset).succeeded(); });
    }
    restore_design(current, w_.rec);
    applying_ = false;
    if (!written) return false;
    // The presets are remembered only when both were written, so Recall switches by preset only
    // then.
    slotPresets_ = presets;
    // The amplifier plays the active slot from its preset from now on.
    if (active_ >= 0) {
        const int index = presets[static_cast<std::size_t>(active_)] - 1;
        w_.runAmp([this, index] { w_.amp().commands.PresetRecall(index); });
    }
    showState();
    return true;
}

}  // namespace zent::ui
