#include "ui/preset_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zent::ui {

PresetForm::PresetForm(std::uint8_t lockByte, QWidget* parent) : QDialog(parent) {
    setObjectName("PresetForm");
    setWindowTitle("Enable Presets");
    auto* v = new QVBoxLayout(this);
    for (int i = 0; i < 8; ++i) {
        const QString caption = i < 7 ? QString("Preset %1 Enabled").arg(i + 1) : QString("By pass Enabled");
        auto* b = new QCheckBox(caption, this);
        b->setObjectName(QString("Check_Preset_%1").arg(i));
        b->setChecked((lockByte & (1u << i)) == 0);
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
    unsigned byte = 0;
    for (int i = 0; i < 8; ++i)
        if (!boxes_[static_cast<std::size_t>(i)]->isChecked()) byte |= 1u << i;
    return static_cast<std::uint8_t>(byte);
}

}  // namespace zent::ui
