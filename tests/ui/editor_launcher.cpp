// A small launcher to try the editor windows by hand: five buttons over one
// setup record. With a window name as argument (GlobalEqualizerform,
// Equalizermainform, Equalizerlineform, Voicingmainform, Crossoverform) it
// opens that window at once; "right" as second argument edits the right side.
#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <map>

#include "dsp/coef_updates.h"
#include "ui/crossover_form.h"
#include "ui/equalizer_line_form.h"
#include "ui/equalizer_main_form.h"
#include "ui/global_equalizer_form.h"
#include "ui/voicing_main_form.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    zent::SetupRecord rec = zent::SetupRecord::defaults();
    zent::ModuleValues mod;
    // A few sections that show a shape.
    rec.Eq_glob_type_v[0] = 1;
    rec.Eq_glob_gain_v[0] = 4;
    rec.Eq_glob_freq_v[0] = 120;
    rec.Eq_glob_type_v[1] = 1;
    rec.Eq_glob_gain_v[1] = -5;
    rec.Eq_glob_freq_v[1] = 2500;
    rec.Eq_glob_Q_v[1] = 2;
    rec.Eq_main_left_type_v[2] = 3;
    rec.Eq_main_left_gain_v[2] = 3;
    rec.Eq_main_left_freq_v[2] = 6000;
    rec.Eq_mainvoice_type_v[0] = 1;
    rec.Eq_mainvoice_gain_v[0] = 3;
    rec.Cross_freq_main = 1800;
    rec.Cross_freq_line = 1800;
    zent::dsp::design_all(rec, mod.ProductCode);

    const std::map<QString, std::function<void(QWidget*)>> open{
        {"GlobalEqualizerform", [&](QWidget* p) { zent::ui::GlobalEqualizerform(rec, mod, p).exec(); }},
        {"Equalizermainform", [&](QWidget* p) { zent::ui::Equalizermainform(rec, mod, p).exec(); }},
        {"Equalizerlineform", [&](QWidget* p) { zent::ui::Equalizerlineform(rec, mod, p).exec(); }},
        {"Voicingmainform", [&](QWidget* p) { zent::ui::Voicingmainform(rec, mod, p).exec(); }},
        {"Crossoverform", [&](QWidget* p) { zent::ui::Crossoverform(rec, mod, p).exec(); }},
    };
    if (argc > 2 && QString(argv[2]) == "right") rec.side = true;
    if (argc > 1) {
        const auto it = open.find(argv[1]);
        if (it == open.end()) return 2;
        it->second(nullptr);
        return 0;
    }
    QWidget launcher;
    launcher.setWindowTitle("Editor windows");
    auto* column = new QVBoxLayout(&launcher);
    for (const auto& [name, fn] : open) {
        auto* b = new QPushButton(name, &launcher);
        QObject::connect(b, &QPushButton::clicked, &launcher, [&launcher, f = fn] { f(&launcher); });
        column->addWidget(b);
    }
    launcher.show();
    return app.exec();
}
