// What screen readers and test tools see of the main window: its accessibility tree, each
// control once by role and name, and its two text boxes. What a text box answers and tells
// assistive technology is tested on the box alone, in tests/textbox/.

#include "core/bands.h"
#include "gui/memo.h"
#include "support/gui_test_support.h"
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

// A copy of what one interface answered; object is not owned, may be null, and is usable only
// while the form lives.
struct Node {
    QAccessible::Role role;
    std::string name;
    QObject* object;
};

// Every node below `root`, depth first, as an assistive tool walks the tree.
void Walk(QAccessibleInterface* root, std::vector<Node>& nodes) {
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        // Skipping a child here leaves out everything below it as well.
        if (child == nullptr || !child->isValid())
            continue;
        nodes.push_back(
            {child->role(), child->text(QAccessible::Name).toStdString(), child->object()});
        Walk(child, nodes);
    }
}

std::vector<Node> TreeOf(TfrmMain& form) {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&form);
    // An ASSERT returns without a value, which a function returning a vector cannot do, so the
    // failure is recorded and the null check below yields an empty list.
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
    // The check boxes follow the Bands table, so a band added there is expected here without an
    // edit.
    for (const TBand& band : Bands)
        expected.emplace_back(QAccessible::CheckBox, std::string(band.Caption));

    for (const auto& [role, name] : expected) {
        SCOPED_TRACE(name);
        int found = 0;
        // Each match adds 1, so a missing control gives 0 and a doubled one 2; nodes that are not
        // in the list pass unnoticed.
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
        // Qt::StrongFocus and Qt::WheelFocus contain the TabFocus bit, so controls with those
        // policies count as well; a node without a widget behind it is skipped.
        if (widget == nullptr || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        ++controls;
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_FALSE(node.name.empty());
    }
    // Two text boxes, three buttons, one check box per band.
    EXPECT_EQ(controls, 5 + static_cast<int>(BandCount));
}

TEST(Accessibility, BothBoxesAreNamedMultiLineEditableTexts) {
    TfrmMain form;
    form.show();
    const struct {
        TMemo* box;
        const char* name;
    } boxes[] = {{form.MemoSource(), "Source"}, {form.MemoDest(), "Result"}};
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.name);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b.box);
        // Ends the test here, since the lines below dereference the pointer.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::EditableText);
        EXPECT_EQ(a->text(QAccessible::Name), b.name);
        EXPECT_NE(a->textInterface(), nullptr);
        EXPECT_NE(a->editableTextInterface(), nullptr);
        QAccessible::State state = a->state();
        EXPECT_TRUE(state.editable);
        EXPECT_FALSE(state.readOnly);
        EXPECT_TRUE(state.multiLine);
        EXPECT_TRUE(state.focusable);

        b.box->SetReadOnly(true);
        // state() returns a copy, so it is read again after the switch; the same interface must
        // report the change.
        state = a->state();
        EXPECT_FALSE(state.editable);
        EXPECT_TRUE(state.readOnly);
        EXPECT_TRUE(state.multiLine);
        // Switching back shows that the editable state follows the box both ways.
        b.box->SetReadOnly(false);
        EXPECT_TRUE(a->state().editable);
    }
}

} // namespace
} // namespace quillorn
