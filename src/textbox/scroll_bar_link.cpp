#include "textbox/scroll_bar_link.h"

#include <QScrollBar>

#include <algorithm>

namespace quillorn {

void ScrollBarLink::Update() {
    const std::size_t size = text_.Size();
    // Whole bytes up to 1 MB; beyond, coarser units, so that typing does not redraw the bar at
    // every key (its thumb moves by less than a pixel anyway).
    scale_ = 1 + size / (std::size_t{1} << 20);
    const ViewPosition::Top last = view_.LastPageTop();
    const bool fits = last.slice == 0 && last.offset <= 0;
    const std::size_t lastPageStart = fits ? 0 : view_.FirstVisiblePosition(last);

    int maximum = 0;
    if (!fits)
        maximum = std::max(1, static_cast<int>(lastPageStart / scale_));
    const int page = std::max(1, static_cast<int>((size - lastPageStart) / scale_));
    int value = 0;
    if (maximum > 0) {
        if (view_.LastRowVisible() && !view_.AtStart())
            value = maximum;
        else
            value = std::min(maximum - 1, static_cast<int>(view_.FirstVisiblePosition() / scale_));
    }
    setting_ = true;
    bar_->setRange(0, maximum);
    bar_->setPageStep(page);
    bar_->setSingleStep(1);
    bar_->setValue(value);
    setting_ = false;
}

bool ScrollBarLink::OnAction(int action, int rowsPerPage) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        view_.ScrollByRows(1);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        view_.ScrollByRows(-1);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        view_.ScrollByRows(rowsPerPage);
        break;
    case QAbstractSlider::SliderPageStepSub:
        view_.ScrollByRows(-rowsPerPage);
        break;
    case QAbstractSlider::SliderToMinimum:
        view_.ToStart();
        break;
    case QAbstractSlider::SliderToMaximum:
        view_.ToEnd();
        break;
    default:
        return false;
    }
    // Show where rows took the view; the value that follows from this is no jump request.
    Update();
    actionValue_ = bar_->value();
    bar_->setSliderPosition(actionValue_);
    return true;
}

bool ScrollBarLink::OnValue(int value) {
    if (setting_)
        return false;
    if (value == actionValue_) {
        actionValue_ = -1;
        return false;
    }
    actionValue_ = -1;
    if (bar_->maximum() > 0 && value >= bar_->maximum())
        view_.ToEnd();
    else
        view_.ShowAtTop(
            std::min(text_.Size(), static_cast<std::size_t>(std::max(0, value)) * scale_));
    return true;
}

} // namespace quillorn
