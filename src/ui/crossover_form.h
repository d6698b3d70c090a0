// The crossover window: characteristic, order, type and corner frequency of
// the Main and the Line channel, and whether the graph shows the sum with
// the Main branch inverted.
#pragma once

#include <QDialog>
#include <cstdint>

#include "graphs/picture.h"
#include "model/module_values.h"
#include "model/setup_record.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace zent::ui {

class GraphPanel;
class NumberBox;
class ScrollFrame;

class Crossoverform : public QDialog {
    Q_OBJECT
public:
    Crossoverform(SetupRecord& rec, const ModuleValues& mod, QWidget* parent = nullptr);

    [[nodiscard]] GraphPanel* graph() const { return graph_; }
    [[nodiscard]] ScrollFrame* frame() const { return frame_; }

    // Shows the record again after it changed under the window (undo).
    Q_INVOKABLE void reloadFromRecord();

private:
    // The controls and record fields of one channel.
    struct Channel {
        QComboBox* characteristic;
        QComboBox* order;
        QComboBox* type;
        NumberBox* freq;
        std::uint8_t* char_field;
        std::uint8_t* ord_field;
        std::uint8_t* type_field;
        std::int16_t* freq_field;
        bool main;
    };
    QWidget* buildChannel(Channel& ch, const QString& caption, const char* charName, const char* ordName,
                          const char* typeName, const char* freqName, QWidget* parent);
    void fillOrders(Channel& ch);
    void showChannel(Channel& ch);
    void recompute(const Channel& ch);
    [[nodiscard]] graphs::Picture drawGraph(int top, int bottom) const;

    SetupRecord& rec_;
    [[maybe_unused]] const ModuleValues& mod_;  // crossovers use the record's Fs
    Channel main_{};
    Channel line_{};
    QCheckBox* invert_ = nullptr;
    QLabel* hint_ = nullptr;
    GraphPanel* graph_ = nullptr;
    ScrollFrame* frame_ = nullptr;
};

}  // namespace zent::ui
