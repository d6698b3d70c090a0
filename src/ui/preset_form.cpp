/*
 * Builds eight check boxes from a lock byte through presets_enabled, and on demand turns the boxes
 * back into a lock byte with lock_byte. Save and Cancel only close the dialog, so the caller reads
 * lockByte() after an accepted exec.
 */
#include "ui/preset_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "link/preset_lock.h"

namespace zent::ui {

PresetForm::PresetForm(std::uint8_t lockByte, QWidget* parent) : QDialog(parent) {
    setObjectName("PresetForm");
    setWindowTitle("Enable Presets");
    auto* v = new QVBoxLayout(this);
    const link::PresetEnables enabled = link::presets_enabled(lockByte);
    for (int i = 0; i < 8; ++i) {
        // Boxes 0 to 6 are presets 1 to 7, and box 7 is bypass. Object names use the zero-based
        // index.
        const QString caption = i < 7 ? QString("Preset %1 Enabled").arg(i + 1) : QString("By pass Enabled");
        auto* b = new QCheckBox(caption, this);
        b->setObjectName(QString("Check_Preset_%1").arg(i));
        b->setChecked(enabled[static_cast<std::size_t>(i)]);
        boxes_[static_cast<std::size_t>(i)] = b;
        v->addWidget(b);
    }
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton("&Save", this);
    save->setObjectName("Cmd_Save");
    save->setDefault(true);
    auto* cancel = new QPushButton("&Cancel", this);
    cancel->setObjectName("Cmd_Cancel");
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::uint8_t PresetForm::lockByte() const {
    link::PresetEnables enabled{};
    // Reads the boxes at the moment of the call, so it reflects any ticks made since construction.
    for (std::size_t i = 0; i < boxes_.size(); ++i) enabled[i] = boxes_[i]->isChecked();
    return link::lock_byte(enabled);
}

}  // namespace zent::ui
