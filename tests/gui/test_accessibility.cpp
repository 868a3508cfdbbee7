// What screen readers and test tools see of the main window: its accessibility tree.

#include "core/bands.h"
#include "u_frmMain.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quillorn {
namespace {

struct Node {
    QAccessible::Role role;
    std::string name;
    QObject* object;
};

// Every node below `root`, depth first, as an assistive tool walks the tree.
void Walk(QAccessibleInterface* root, std::vector<Node>& nodes) {
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (child == nullptr || !child->isValid())
            continue;
        nodes.push_back(
            {child->role(), child->text(QAccessible::Name).toStdString(), child->object()});
        Walk(child, nodes);
    }
}

std::vector<Node> TreeOf(TfrmMain& form) {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&form);
    EXPECT_NE(window, nullptr);
    std::vector<Node> nodes;
    if (window != nullptr)
        Walk(window, nodes);
    return nodes;
}

TEST(Accessibility, EveryControlIsFoundOnceByRoleAndName) {
    TfrmMain form;
    form.show();
    const std::vector<Node> nodes = TreeOf(form);

    std::vector<std::pair<QAccessible::Role, std::string>> expected = {
        {QAccessible::EditableText, "Source"}, {QAccessible::EditableText, "Result"},
        {QAccessible::PushButton, "Open src"}, {QAccessible::PushButton, "Simplify"},
        {QAccessible::PushButton, "Exit"},     {QAccessible::Grouping, "Bands to be selected"},
    };
    for (const TBand& band : Bands)
        expected.emplace_back(QAccessible::CheckBox, std::string(band.Caption));

    for (const auto& [role, name] : expected) {
        SCOPED_TRACE(name);
        int found = 0;
        for (const Node& node : nodes)
            found += node.role == role && node.name == name;
        EXPECT_EQ(found, 1);
    }
}

TEST(Accessibility, EveryKeyboardReachableControlHasAName) {
    TfrmMain form;
    form.show();
    int controls = 0;
    for (const Node& node : TreeOf(form)) {
        const auto* widget = qobject_cast<const QWidget*>(node.object);
        if (widget == nullptr || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        ++controls;
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_FALSE(node.name.empty());
    }
    // Two text boxes, three buttons, one check box per band.
    EXPECT_EQ(controls, 5 + static_cast<int>(BandCount));
}

} // namespace
} // namespace quillorn
