// Sliders and bars that set a value take the mouse wheel only while they have
// keyboard focus (after a click or Tab). Otherwise the wheel event is passed
// on to the window, which scrolls, so that scrolling past a gain or
// frequency control never changes it, nor sends it to the amplifier.
#pragma once

#include <QWheelEvent>

namespace zent::ui {

template <class Slider>
class FocusWheel : public Slider {
public:
    template <class... Args>
    explicit FocusWheel(Args&&... args) : Slider(std::forward<Args>(args)...) {
        this->setFocusPolicy(Qt::StrongFocus);  // click or Tab, never the wheel
    }

protected:
    void wheelEvent(QWheelEvent* event) override {
        if (!this->hasFocus()) {
            event->ignore();
            return;
        }
        Slider::wheelEvent(event);
    }
};

}  // namespace zent::ui
