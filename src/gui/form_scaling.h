#pragma once
// Scales a form drawn at the design density to the density of the screen it is on.

#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <vector>

class QLayout;
class QWidget;

namespace quillorn {

inline constexpr double DesignPixelsPerInch = 120.0;

// Remembers the design geometry once, so that every rescale starts from it and rounding never
// accumulates.
class TFormScaling {
public:
    // Records the geometry of the form's direct children, their layouts' margins and spacing,
    // and the form's size, all as drawn at the design density.
    void Capture(QWidget& form);
    // Multiplies every recorded position and size by ppi / 120 and rounds; the form's position
    // on screen is left alone.
    void Apply(QWidget& form, double pixelsPerInch) const;
    // The density of the screen the form is on, in logical dots per inch.
    static double ScreenPixelsPerInch(const QWidget& form);
    // Qt places a window in device-independent pixels, which a dense screen (125 %, 150 %)
    // multiplies by its device pixel ratio; a form's position is in the screen's own pixels.
    // The logical position that lands on `screenPixels`.
    static QPoint LogicalPosition(QPoint screenPixels, double devicePixelRatio);
    // The device pixel ratio of the screen the form is on.
    static double DevicePixelRatio(const QWidget& form);

private:
    struct Control {
        QPointer<QWidget> widget;
        QRect geometry;
    };
    struct LayoutSpacing {
        QPointer<QLayout> layout;
        QMargins margins;
        int spacing;
    };
    std::vector<Control> controls_;
    std::vector<LayoutSpacing> layouts_;
    QSize formSize_;
};

} // namespace quillorn
