/*
 * Builds the About dialog: an icon column beside a column holding the title, the version, the
 * supported-amplifier text and an OK button that accepts the dialog. The version comes from the
 * ZENT_VERSION build string and is formatted by versionLine.
 */
#include "ui/about_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace zent::ui {

namespace {
constexpr const char* kTitle = "Zent DSP";

// The version of the build as "major.minor.revision".
void buildVersion(int& major, int& minor, int& revision) {
    // A missing part gives an empty string, which toInt turns into 0, so "2.1" yields revision 0.
    const QStringList parts = QString(ZENT_VERSION).split('.');
    major = parts.value(0).toInt();
    minor = parts.value(1).toInt();
    revision = parts.value(2).toInt();
}
}  // namespace

QString versionLine(int major, int minor, int revision) {
    // The revision follows the minor number with no separator, so 2.3.4 gives "Version 2.34" and
    // 2.10.5 gives "Version 2.105".
    return QString("Version %1.%2%3").arg(major).arg(minor).arg(revision);
}

DSPabout::DSPabout(QWidget* owner) : QDialog(owner) {
    setObjectName("DSPabout");
    setWindowTitle(QString("About ") + kTitle);
    int major = 0, minor = 0, revision = 0;
    buildVersion(major, minor, revision);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(18, 18, 18, 12);
    outer->setSpacing(18);
    auto* icon = new QLabel(this);
    // The dialog sets no icon of its own, so this draws the window icon Qt reports for it at 64 by
    // 64 pixels.
    icon->setPixmap(windowIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);
    outer->addWidget(icon);
    auto* v = new QVBoxLayout;
    outer->addLayout(v);
    v->setSpacing(6);
    auto* title = new QLabel(kTitle, this);
    title->setObjectName("lblTitle");
    QFont f = title->font();
    // The title is 1.6 times the default point size, so 9 pt becomes 14.4 pt.
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    title->setFont(f);
    auto* version = new QLabel(versionLine(major, minor, revision), this);
    version->setObjectName("lblVersion");
    auto* description = new QLabel(QStringList{"DSP tool for amplifiers.", "", "The folowing are supported:",
                                               "Corvanne mk.III from version 33", "Corvanne mk.IV",
                                               "RQX740 from version 10", "RQX740+ from version 1.0",
                                               "RQXI740 from version 1.0"}
                                       .join('\n'),
                                   this);
    description->setObjectName("lblDescription");
    auto* updated = new QLabel("Last update December 20. 2006", this);
    updated->setObjectName("lblDisclaimer");
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("cmdOK");
    // As the default button, Enter closes the dialog through accept.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    v->addWidget(title);
    v->addWidget(version);
    v->addWidget(description);
    v->addWidget(updated);
    v->addWidget(ok, 0, Qt::AlignRight);
}

}  // namespace zent::ui
