#include "gui/check_group.h"

#include <QCheckBox>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace quillorn {

namespace {
// Space between the check boxes and the frame, in design pixels (120 per inch).
constexpr int DesignItemMargin = 6;
} // namespace

TCheckGroup::TCheckGroup(QWidget* parent) : QGroupBox(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(DesignItemMargin, DesignItemMargin, DesignItemMargin,
                                DesignItemMargin);
    layout_->setSpacing(0);
}

void TCheckGroup::AddItems(const QStringList& captions) {
    for (const QString& caption : captions) {
        auto* box = new QCheckBox(caption, this);
        box->setAccessibleName(caption);
        box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        // Equal stretch gives every item the same share of the height.
        layout_->addWidget(box, 1);
        boxes_.push_back(box);
    }
}

bool TCheckGroup::Checked(int index) const {
    return Item(index)->isChecked();
}

void TCheckGroup::SetChecked(int index, bool checked) {
    QCheckBox* box = Item(index);
    const QSignalBlocker quiet(box);
    box->setChecked(checked);
}

} // namespace quillorn

namespace quillorn {

void TCheckGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    FitCaptions();
}

void TCheckGroup::FitCaptions() {
    if (boxes_.empty())
        return;
    QStyleOptionButton option;
    option.initFrom(boxes_.front());
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
                          style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    const QMargins m = layout_->contentsMargins();
    const int room = contentsRect().width() - m.left() - m.right() - indicator;
    // Fonts drawn wider than the ones the form was designed with would cut the captions short.
    for (const int stretch : {QFont::Unstretched, QFont::SemiCondensed, QFont::Condensed}) {
        QFont font = this->font();
        font.setStretch(stretch);
        const QFontMetrics metrics(font);
        int widest = 0;
        for (const QCheckBox* box : boxes_)
            widest = std::max(widest, metrics.horizontalAdvance(box->text()));
        if (widest <= room || stretch == QFont::Condensed) {
            for (QCheckBox* box : boxes_)
                box->setFont(font);
            return;
        }
    }
}

} // namespace quillorn
