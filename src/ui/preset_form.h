// The "Enable Presets" window: one box per preset and one for bypass, ticked
// while that position is enabled. The amplifier keeps the opposite, a lock
// byte: bit k set locks preset k+1, bit 7 locks bypass.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

class QCheckBox;

namespace zent::ui {

class PresetForm : public QDialog {
    Q_OBJECT
public:
    explicit PresetForm(std::uint8_t lockByte, QWidget* parent = nullptr);

    // The lock byte the boxes stand for: a bit for every box not ticked.
    [[nodiscard]] std::uint8_t lockByte() const;
    [[nodiscard]] QCheckBox* box(int index) const { return boxes_[static_cast<std::size_t>(index)]; }

private:
    std::array<QCheckBox*, 8> boxes_{};
};

}  // namespace zent::ui
