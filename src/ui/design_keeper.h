// Keeps the design of the main window safe and reversible:
//
// - undo and redo: every change to the record is one step on a QUndoStack.
//   A step is taken after each finished user input (a click or a key let go,
//   a slider released, a window closed): the record is compared with the
//   state of the last step, and a difference becomes a step named after what
//   changed ("Main Left gain"). Steps of the same name within a second merge,
//   so a turn of the wheel is one step. Other code pushes its own steps with
//   commit(name).
// - no lost work: the file the design came from, whether it changed since it
//   was loaded or saved (title mark), "Save changes?" before Close and Load,
//   a question before a file is replaced, and an autosave every minute that
//   the next start offers when the tool did not end properly.
// - A/B: two slots, each a whole design, stored and recalled; recalled on the
//   amplifier by DSP Update or, after "A/B on presets", by a preset recall.
#pragma once

#include <QElapsedTimer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

#include "files/design_state.h"
#include "model/setup_record.h"
#include "ui/questions.h"

class QAction;
class QLabel;
class QUndoStack;

namespace zent::ui {

class ZentMain;

class DesignKeeper : public QObject {
    Q_OBJECT

public:
    // `autosave_dir` empty: no autosave and no recovery.
    DesignKeeper(ZentMain& window, QString autosave_dir);
    ~DesignKeeper() override;

    // The record as start-up left it is the first state: no steps, no file.
    void begin();

    void setAsker(Asker* asker) { asker_ = asker ? asker : &boxAsker_; }
    [[nodiscard]] Asker& asker() { return *asker_; }
    [[nodiscard]] QUndoStack& stack() { return *stack_; }
    [[nodiscard]] QAction* undoAction() const { return undo_; }
    [[nodiscard]] QAction* redoAction() const { return redo_; }

    // Takes a step when the record differs from the last step; `name` empty:
    // named after what changed. Returns whether a step was taken.
    bool commit(const QString& name = {});
    // Takes the record's volume as it is without a step (the amplifier
    // reported it).
    void adoptVolume();

    // Files. The save file is picked by `pickSaveFile` (a file dialog unless
    // a test replaces it), offered the file the design came from.
    bool load(const QString& path);
    bool save();
    bool saveTo(const QString& path);
    std::function<QString(const QString& suggested)> pickSaveFile;
    std::function<QString()> pickLoadFile;
    [[nodiscard]] const QString& filePath() const { return path_; }
    [[nodiscard]] bool modified() const;

    // Close: true when the window may close (nothing unsaved, saved, or
    // discarded); then the autosave is removed.
    bool mayClose();
    void cleanExit();
    // The tool is ended from outside (a signal): the window closes without
    // questions and an unsaved design stays in the autosave for the next start.
    void keepForRecovery();

    // Autosave.
    void setAutosaveInterval(int ms) { autosaveTimer_.setInterval(ms); }
    void autosaveNow();
    [[nodiscard]] QString autosavePath() const;
    // Offers the autosave of a session that did not end properly; true when
    // it was taken.
    bool offerRecovery();

    // A/B.
    void storeSlot(int slot);
    void recallSlot(int slot);
    bool slotsToPresets();
    [[nodiscard]] int activeSlot() const { return active_; }
    [[nodiscard]] QString slotText() const;

    // Puts a state into the record and shows it; used by the undo steps.
    void apply(const files::DesignState& state);

signals:
    // The autosave was written.
    void autosaved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildEditMenu();
    void buildSlotBar();
    void markSaved(const QString& path);
    void showState();
    bool askToSaveChanges();
    void scheduleCommit();

    ZentMain& w_;
    BoxAsker boxAsker_;
    Asker* asker_ = &boxAsker_;
    QUndoStack* stack_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QString baseTitle_;

    files::DesignState shown_;  // the state of the last step
    SetupRecord shownRec_;      // the same, as a record (names the next change)
    QString lastName_;
    QElapsedTimer lastStep_;
    bool commitPending_ = false;
    bool applying_ = false;
    bool keepForRecovery_ = false;

    QString path_;
    std::string savedFile_;

    QString autosaveDir_;
    std::unique_ptr<QLockFile> lock_;
    QTimer autosaveTimer_;

    std::array<std::optional<files::DesignState>, 2> slots_;
    std::optional<std::array<int, 2>> slotPresets_;
    int active_ = -1;
    QLabel* slotLabel_ = nullptr;
};

}  // namespace zent::ui
