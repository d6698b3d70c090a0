// The "Check" view of the main window: what the amplifier will really play,
// in one coloured line. Green when every section is realised within 0.1 dB of
// its design and stable, amber with a one-line reason otherwise, red for an
// unstable realised section or a value the amplifier's format cannot hold.
// A click opens the whole report; a red check asks before a download.
#pragma once

#include <QPushButton>
#include <functional>

#include "dsp/check.h"
#include "model/setup_record.h"

namespace zent::ui {

class CheckView : public QPushButton {
    Q_OBJECT
public:
    explicit CheckView(QWidget* parent = nullptr);

    // Checks the record again (after every redraw of the overview).
    void refresh(const SetupRecord& rec);
    [[nodiscard]] const dsp::CheckReport& report() const { return report_; }

    // Before a download: true when the check is not red, or when the user
    // goes ahead anyway. `what` names the download ("DSP Update").
    bool confirmDownload(const QString& what);
    // Answers the question instead of a message box (tests).
    void setConfirm(std::function<bool(const QString&)> confirm) { confirm_ = std::move(confirm); }

    // The whole report in a window.
    void showReport();

private:
    dsp::CheckReport report_;
    std::function<bool(const QString&)> confirm_;
};

}  // namespace zent::ui
