#pragma once
// A captioned group of check boxes in one column, spread evenly over the group's height.

#include <QGroupBox>
#include <QStringList>

#include <vector>

class QCheckBox;
class QVBoxLayout;

namespace quillorn {

class TCheckGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TCheckGroup(QWidget* parent = nullptr);

    // Adds one check box per caption, in order; every new item starts unticked.
    void AddItems(const QStringList& captions);
    int Count() const { return static_cast<int>(boxes_.size()); }
    QCheckBox* Item(int index) const { return boxes_.at(static_cast<std::size_t>(index)); }

    bool Checked(int index) const;
    // Sets the ticked state without firing the item's click or toggle signals.
    void SetChecked(int index, bool checked);

    // The selection as the line filter sees it.
    bool Ticked(std::size_t index) const { return Checked(static_cast<int>(index)); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Narrows the items' font when a caption would not fit the group's width.
    void FitCaptions();

    QVBoxLayout* layout_;
    std::vector<QCheckBox*> boxes_;
};

} // namespace quillorn
