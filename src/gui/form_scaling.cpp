/*
 * Stretches a form's widgets, layout gaps and window size from one recorded geometry to another
 * density. Capture has to run before Apply, and again when direct children are added, because
 * Apply works from the records alone. The static helpers read the form's screen or convert a
 * position, and touch no recorded state.
 */
#include "gui/form_scaling.h"

#include <QLayout>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace quillorn {
namespace {

// Rounds to the nearest pixel, halves away from zero: 5 at a factor of 1.5 is 7.5 and becomes 8.
int Scaled(int designPixels, double factor) {
    return static_cast<int>(std::lround(designPixels * factor));
}

} // namespace

void TFormScaling::Capture(QWidget& form) {
    controls_.clear();
    layouts_.clear();
    formSize_ = form.size();
    for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A child window is placed in screen coordinates, not the form's.
        if (child->isWindow())
            continue;
        controls_.push_back({child, child->geometry()});
        if (QLayout* layout = child->layout())
            layouts_.push_back({layout, layout->contentsMargins(), layout->spacing()});
    }
}

void TFormScaling::Apply(QWidget& form, double pixelsPerInch) const {
    const double f = pixelsPerInch / DesignPixelsPerInch;
    for (const Control& c : controls_) {
        // QPointer turns null once the widget is destroyed.
        if (!c.widget)
            continue;
        const QRect& g = c.geometry;
        c.widget->setGeometry(Scaled(g.x(), f), Scaled(g.y(), f), Scaled(g.width(), f),
                              Scaled(g.height(), f));
    }
    for (const LayoutSpacing& l : layouts_) {
        if (!l.layout)
            continue;
        l.layout->setContentsMargins(Scaled(l.margins.left(), f), Scaled(l.margins.top(), f),
                                     Scaled(l.margins.right(), f), Scaled(l.margins.bottom(), f));
        if (l.spacing > 0)
            l.layout->setSpacing(Scaled(l.spacing, f));
    }
    form.resize(Scaled(formSize_.width(), f), Scaled(formSize_.height(), f));
}

double TFormScaling::ScreenPixelsPerInch(const QWidget& form) {
    const QScreen* screen = form.screen();
    return screen != nullptr ? screen->logicalDotsPerInch() : DesignPixelsPerInch;
}

QPoint TFormScaling::LogicalPosition(QPoint screenPixels, double devicePixelRatio) {
    // Written as a negation so that NaN is turned away too.
    if (!(devicePixelRatio > 0))
        return screenPixels;
    // 300 at a ratio of 1.5 gives 200.
    return {Scaled(screenPixels.x(), 1 / devicePixelRatio),
            Scaled(screenPixels.y(), 1 / devicePixelRatio)};
}

double TFormScaling::DevicePixelRatio(const QWidget& form) {
    const QScreen* screen = form.screen();
    return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

} // namespace quillorn
