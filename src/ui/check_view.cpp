/*
 * Shows the result of dsp::check_setup as a coloured push button. refresh runs the check and
 * stores the report, and confirmDownload and showReport read that stored report, so both reflect
 * the last refresh rather than the record as it is now.
 */
#include "ui/check_view.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zent::ui {

namespace {

// Maps a check level to the button's background colour; the return after the switch covers a value
// outside the three listed levels.
QString colour_of(dsp::CheckLevel level) {
    switch (level) {
        case dsp::CheckLevel::Green: return "#2e7d32";
        case dsp::CheckLevel::Amber: return "#b26a00";
        case dsp::CheckLevel::Red: return "#c62828";
    }
    return "#2e7d32";
}

}  // namespace

CheckView::CheckView(QWidget* parent) : QPushButton(parent) {
    setObjectName("Cmd_Check");
    setToolTip("What the amplifier will really play: click for the whole report");
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, &CheckView::showReport);
}

void CheckView::refresh(const SetupRecord& rec) {
    report_ = dsp::check_setup(rec);
    const QString level = QString::fromLatin1(dsp::check_level_name(report_.level));
    setText("Check: " + level + " - " + QString::fromStdString(report_.reason));
    setStyleSheet(QString("QPushButton { color: white; background: %1; text-align: left; padding: 2px 6px; }")
                      .arg(colour_of(report_.level)));
}

bool CheckView::confirmDownload(const QString& what) {
    // Only a red check asks; green and amber return true without a question.
    if (report_.level != dsp::CheckLevel::Red) return true;
    const QString question = what + ": the check is red - " + QString::fromStdString(report_.reason) +
                             ".\nThe amplifier would not play what the windows show. Send it anyway?";
    if (confirm_) return confirm_(question);
    // No is the default button, so pressing Enter without choosing declines the download.
    return QMessageBox::question(window(), what, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void CheckView::showReport() {
    // A modal dialog on the stack: exec blocks until Close is pressed, and the child widgets are
    // destroyed with it.
    QDialog d(window());
    d.setWindowTitle("Check");
    auto* text = new QPlainTextEdit(QString::fromStdString(dsp::check_report_text(report_)), &d);
    text->setObjectName("Text_CheckReport");
    text->setReadOnly(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setMinimumSize(640, 360);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &d);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    auto* column = new QVBoxLayout(&d);
    column->addWidget(text);
    column->addWidget(buttons);
    d.exec();
}

}  // namespace zent::ui
