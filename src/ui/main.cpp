// zentdsp: the desktop tool.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label("Zent DSP");
    label.show();
    return app.exec();
}
