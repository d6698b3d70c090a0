#include "ui/window_frame.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QVBoxLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/numbers.h"

namespace zent::ui {

BarRange frame_bar_range(double bar_length) {
    BarRange r;
    r.maximum = static_cast<int>(round_half_even(bar_length));
    r.small_step = static_cast<int>(round_half_even(r.maximum / 100.0));
    r.large_step = static_cast<int>(round_half_even(r.maximum / 10.0));
    return r;
}

FrameLayout frame_layout(const FrameInput& in) {
    FrameLayout out;
    // The content goes back to where it was loaded, so the bars are decided
    // from there: content scrolled out of view is still content.
    out.container = {in.saved_left, in.saved_top, in.container.width, in.container.height};
    out.hbar_shown = out.container.left + out.container.width > in.inner_width;
    out.vbar_shown = out.container.top + out.container.height > in.inner_height;

    out.vbar = {in.inner_width - in.vbar_width, 0, in.vbar_width, in.inner_height - in.vbar_width};
    out.hbar = {0, in.inner_height - in.hbar_height, in.inner_width - in.hbar_height, in.hbar_height};

    out.filler_shown = out.hbar_shown || out.vbar_shown;
    out.filler = {in.inner_width - in.filler_width, in.inner_height - in.filler_height, in.filler_width,
                  in.filler_height};
    return out;
}

ScrollFrame* install_scroll_frame(QWidget* window, QWidget* content) {
    auto* frame = new ScrollFrame(window);
    frame->setContent(content);
    frame->setMinimumSize(160, 120);
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        main->setCentralWidget(frame);
    } else {
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(frame);
    }
    const QSize size = frame->preferredWindowSize();
    window->resize(size);
    window->layout()->activate();
    // A menu or status bar takes room from the frame; the window grows by it.
    const QSize chrome = (size - frame->size()).expandedTo(QSize(0, 0));
    if (chrome != QSize(0, 0)) {
        window->resize(size + chrome);
        window->layout()->activate();
    }
    frame->initialise();
    return frame;
}

namespace {
QRect to_qrect(const FrameRect& r) { return {r.left, r.top, r.width, r.height}; }
}  // namespace

ScrollFrame::ScrollFrame(QWidget* parent) : QWidget(parent) {
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    hbar_->setObjectName("HScroll1");
    vbar_ = new QScrollBar(Qt::Vertical, this);
    vbar_->setObjectName("VScroll1");
    filler_ = new QWidget(this);
    filler_->setObjectName("picFiller");
    filler_->setAutoFillBackground(true);
    hbar_->resize(hbar_->sizeHint());
    vbar_->resize(vbar_->sizeHint());
    filler_->resize(vbar_->width(), hbar_->height());

    // Scrolling follows the thumb while it is dragged, not only on release.
    connect(hbar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (container_) container_->move(frame_scrolled_position(saved_.x(), v), container_->y());
    });
    connect(vbar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (container_) container_->move(container_->x(), frame_scrolled_position(saved_.y(), v));
    });
}

void ScrollFrame::setContent(QWidget* content) {
    container_ = content;
    container_->setParent(this);
    container_->setObjectName("picContainer");
    container_->setFixedSize(container_->sizeHint().expandedTo(container_->minimumSize()));
    container_->move(0, 0);
    saved_ = container_->pos();
    // The bars and the corner panel lie above the content.
    hbar_->raise();
    vbar_->raise();
    filler_->raise();
}

void ScrollFrame::initialise() {
    // The bar lengths as the layout places them for the loaded size, whether
    // or not a bar is shown at that size.
    const FrameLayout placed = applyLayout();
    const BarRange h = frame_bar_range(placed.hbar.width);
    hbar_->setRange(0, h.maximum);
    hbar_->setSingleStep(h.small_step);
    hbar_->setPageStep(h.large_step);
    const BarRange v = frame_bar_range(placed.vbar.height);
    vbar_->setRange(0, v.maximum);
    vbar_->setSingleStep(v.small_step);
    vbar_->setPageStep(v.large_step);
    filler_->resize(vbar_->width(), hbar_->height());
    if (container_) saved_ = container_->pos();
}

QSize ScrollFrame::preferredWindowSize() const {
    QSize want = container_ ? container_->size() : QSize(400, 300);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Leave room for the window's own title bar and borders.
        const QSize avail = screen->availableGeometry().size() - QSize(16, 40);
        want = want.boundedTo(avail);
    }
    return want;
}

void ScrollFrame::wheelEvent(QWheelEvent* event) {
    const QPoint d = event->angleDelta();
    const bool sideways = std::abs(d.x()) > std::abs(d.y()) || (event->modifiers() & Qt::ShiftModifier);
    QScrollBar* bar = (sideways || vbar_->isHidden()) ? hbar_ : vbar_;
    const int delta = std::abs(d.x()) > std::abs(d.y()) ? d.x() : d.y();
    if (bar->isHidden() || delta == 0) {
        event->ignore();
        return;
    }
    // One notch (120) moves as many small steps as the desktop scrolls lines.
    const int steps = delta * QApplication::wheelScrollLines() / 120;
    bar->setValue(bar->value() - steps * std::max(1, bar->singleStep()));
    event->accept();
}

void ScrollFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
}

FrameLayout ScrollFrame::applyLayout() {
    if (!container_) return {};
    FrameInput in;
    in.inner_width = width();
    in.inner_height = height();
    in.container = {container_->x(), container_->y(), container_->width(), container_->height()};
    in.saved_left = saved_.x();
    in.saved_top = saved_.y();
    in.vbar_width = vbar_->width();
    in.hbar_height = hbar_->height();
    in.filler_width = filler_->width();
    in.filler_height = filler_->height();
    const FrameLayout out = frame_layout(in);

    hbar_->setVisible(out.hbar_shown);
    vbar_->setVisible(out.vbar_shown);
    container_->move(out.container.left, out.container.top);
    {
        // Putting the bars back to 0 must not move the content a second time.
        const QSignalBlocker bh(hbar_);
        const QSignalBlocker bv(vbar_);
        hbar_->setValue(0);
        vbar_->setValue(0);
    }
    if (out.vbar_shown) vbar_->setGeometry(to_qrect(out.vbar));
    hbar_->setGeometry(to_qrect(out.hbar));
    filler_->setVisible(out.filler_shown);
    if (out.filler_shown) filler_->setGeometry(to_qrect(out.filler));
    return out;
}

}  // namespace zent::ui
