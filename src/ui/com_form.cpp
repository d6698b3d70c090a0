/*
 * Shows the link's last sent and received lines in two read-only fields, and starts or stops its
 * traffic log. The fields are refreshed from the link when the window is shown, when a getter
 * asks, or on each line change while the window is visible.
 */
#include "ui/com_form.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include "link/com_link.h"

namespace zent::ui {

ComForm::ComForm(link::ComLink& link, QWidget* owner) : QWidget(owner, Qt::Tool), link_(link) {
    setObjectName("ComForm");
    setWindowTitle("Communication");
    auto* g = new QGridLayout(this);
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    text1_ = new QLineEdit(this);
    text1_->setObjectName("Text1");
    text2_ = new QLineEdit(this);
    text2_->setObjectName("Text2");
    for (QLineEdit* e : {text1_, text2_}) {
        e->setReadOnly(true);
        e->setFont(mono);
        e->setMinimumWidth(520);
    }
    chkLog_ = new QCheckBox("Log to File", this);
    chkLog_->setObjectName("ChkLog");
    chkLog_->setToolTip(QString::fromStdString("Write all traffic to " + link_.log().path()));
    g->addWidget(new QLabel("Tx", this), 0, 0);
    g->addWidget(text1_, 0, 1);
    g->addWidget(new QLabel("Rx", this), 1, 0);
    g->addWidget(text2_, 1, 1);
    g->addWidget(chkLog_, 2, 1);

    // Ticking or unticking the box, by the user or through SetLogOn, starts or stops the link's
    // log.
    connect(chkLog_, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            link_.log().start();
        else
            link_.log().stop();
    });
    // A download changes the lines with every frame; a hidden window takes
    // them when it is shown.
    link_.on_lines_changed([this] {
        if (isVisible()) showLines();
    });
}

QLineEdit* ComForm::txLine() {
    // Refreshing first matters because the link only pushes new lines into a visible window.
    showLines();
    return text1_;
}

QLineEdit* ComForm::rxLine() {
    showLines();
    return text2_;
}

void ComForm::showEvent(QShowEvent* event) {
    showLines();
    QWidget::showEvent(event);
}

void ComForm::showLines() {
    text1_->setText(QString::fromStdString(link_.last_tx()));
    text2_->setText(QString::fromStdString(link_.last_rx()));
}

void ComForm::SetVisibility(bool Level) {
    if (!Level) {
        hide();
        return;
    }
    // The window is moved to the top left of the primary screen's usable area; with no primary
    // screen it is shown where it is.
    if (const QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().topLeft());
    show();
}

void ComForm::SetLogOn() {
    // The log is started through the toggled handler above, not directly.
    if (!chkLog_->isChecked()) chkLog_->setChecked(true);
}

}  // namespace zent::ui
