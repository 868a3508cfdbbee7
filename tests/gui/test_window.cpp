#include "core/bands.h"
#include "core/program_path.h"
#include "form_design.h"
#include "gui/application.h"
#include "gui/check_group.h"
#include "gui/memo.h"
#include "support/gui_test_support.h"
#include "u_frmMain.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPushButton>
#include <QScrollBar>
#include <QTextLayout>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

#include <gtest/gtest.h>

namespace quillorn {
namespace {

TEST(MainWindow, StateAfterStart) {
    TfrmMain form;
    EXPECT_EQ(form.objectName(), "TfrmMain");
    EXPECT_EQ(form.windowTitle(), "Quillorn");
    // The stored description's placeholder text and unticked bands are replaced at creation.
    EXPECT_TRUE(form.MemoSource()->Buffer().Empty());
    EXPECT_TRUE(form.MemoDest()->Buffer().Empty());
    ASSERT_EQ(form.CgBands()->Count(), static_cast<int>(BandCount));
    for (int i = 0; i < form.CgBands()->Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(form.CgBands()->Checked(i));
        EXPECT_EQ(form.CgBands()->Item(i)->text().toStdString(),
                  Bands[static_cast<std::size_t>(i)].Caption);
    }
    EXPECT_EQ(form.CgBands()->title(), "Bands to be selected");

    struct Named {
        const char* name;
        QWidget* widget;
        const char* caption;
    };
    const Named named[] = {
        {"memoSource", form.MemoSource(), nullptr},
        {"memoDest", form.MemoDest(), nullptr},
        {"cgBands", form.CgBands(), nullptr},
        {"Button1", form.OpenButton(), "Open src"},
        {"btnSimplify", form.SimplifyButton(), "Simplify"},
        {"Button2", form.ExitButton(), "Exit"},
    };
    for (const Named& n : named) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(n.widget->objectName(), n.name);
        EXPECT_EQ(form.findChild<QWidget*>(n.name), n.widget);
        if (auto* button = qobject_cast<QPushButton*>(n.widget)) {
            EXPECT_EQ(button->text(), n.caption);
            // No button reacts to Enter, none has an accelerator.
            EXPECT_FALSE(button->isDefault());
            EXPECT_FALSE(button->autoDefault());
            EXPECT_FALSE(button->text().contains(u'&'));
            EXPECT_EQ(button->accessibleName(), n.caption);
        }
    }
    EXPECT_EQ(form.MemoSource()->accessibleName(), "Source");
    EXPECT_EQ(form.MemoDest()->accessibleName(), "Result");
    EXPECT_EQ(form.OdSrcFile()->objectName(), "odSrcFile");
}

TEST(MainWindow, TextBoxesWrapAndScrollVerticallyOnly) {
    TfrmMain form;
    for (TMemo* memo : {form.MemoSource(), form.MemoDest()}) {
        SCOPED_TRACE(memo->objectName().toStdString());
        EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_FALSE(memo->IsReadOnly());
    }
}

TEST(MainWindow, LongLineWrapsOnScreenButStaysOneLine) {
    TfrmMain form;
    form.show();
    const std::string longLine(2000, 'x');
    form.MemoSource()->SetTextUtf8(longLine + "\n" + "short\n");
    QCoreApplication::processEvents();
    EXPECT_GT(form.MemoSource()->RowsOfLine(0), 1); // several screen rows
    EXPECT_EQ(form.MemoSource()->RowsOfLine(1), 1);
    EXPECT_EQ(form.MemoSource()->Buffer().Count(), 2u);
    EXPECT_EQ(form.MemoSource()->TextUtf8(), longLine + "\nshort\n");
}

TEST(MainWindow, LongRunsWithoutBlanksLoadAndPasteWhole) {
    TfrmMain form;
    form.show();
    const std::string run(2'000'000, '7');
    TMemo* memo = form.MemoSource();

    // Loaded: the run wraps anywhere on screen and stays one line.
    memo->SetTextUtf8("h0\nh1\n" + run + "\n");
    QCoreApplication::processEvents();
    EXPECT_EQ(memo->Buffer().Count(), 3u);
    EXPECT_TRUE(memo->Buffer().Line(2) == run);

    // Pasted at the end.
    memo->SetTextUtf8("h0\nh1\n3600000 1 2\n");
    QGuiApplication::clipboard()->setText(QString::fromStdString(run));
    const std::size_t end = memo->Buffer().Size();
    memo->SetSelection(end, end);
    memo->Paste();
    QCoreApplication::processEvents();
    EXPECT_TRUE(memo->TextUtf8() == "h0\nh1\n3600000 1 2\n" + run);
}

TEST(MainWindow, TabOrder) {
    TfrmMain form;
    std::vector<QWidget*> expected = {form.MemoSource(), form.MemoDest(), form.OpenButton()};
    for (int i = 0; i < form.CgBands()->Count(); ++i)
        expected.push_back(form.CgBands()->Item(i));
    expected.push_back(form.SimplifyButton());
    expected.push_back(form.ExitButton());
    QWidget* w = form.MemoSource();
    for (std::size_t i = 1; i < expected.size(); ++i) {
        do {
            w = w->nextInFocusChain();
        } while (w->focusPolicy() == Qt::NoFocus || w == form.MemoSource()->viewport() ||
                 w == form.MemoDest()->viewport() || !form.isAncestorOf(w));
        SCOPED_TRACE(i);
        EXPECT_EQ(w, expected[i]) << w->metaObject()->className() << " "
                                  << w->objectName().toStdString();
    }
}

// The window as its .ui file draws it, at 120 pixels per inch.
const testing::FormDesign& Design() {
    static const testing::FormDesign design = testing::ReadFormDesign();
    return design;
}

// A design length on a screen of `ppi` logical dots per inch: times ppi / 120, to the nearest
// pixel; each coordinate on its own, so that no rounding carries from one control to the next.
int AtDensity(int designPixels, double ppi) {
    return qRound(designPixels * ppi / 120.0);
}
QSize AtDensity(QSize design, double ppi) {
    return {AtDensity(design.width(), ppi), AtDensity(design.height(), ppi)};
}
QRect AtDensity(QRect design, double ppi) {
    return {AtDensity(design.x(), ppi), AtDensity(design.y(), ppi), AtDensity(design.width(), ppi),
            AtDensity(design.height(), ppi)};
}

// Where Qt puts logical pixels on a screen of device pixel ratio `ratio`: each coordinate times
// the ratio, rounded (the primary screen's origin is 0, 0 in both units).
QPoint ScreenPixels(QPoint logical, double ratio) {
    return {qRound(logical.x() * ratio), qRound(logical.y() * ratio)};
}
QSize ScreenPixels(QSize logical, double ratio) {
    return {qRound(logical.width() * ratio), qRound(logical.height() * ratio)};
}

class MainWindowScaling : public ::testing::TestWithParam<double> {};

TEST_P(MainWindowScaling, ControlsAndWindowScaleButPositionStays) {
    const double ppi = GetParam();
    const testing::FormDesign& design = Design();
    TfrmMain form;
    form.ScaleTo(ppi);
    EXPECT_EQ(ScreenPixels(form.pos(), TFormScaling::DevicePixelRatio(form)),
              design.screenPosition);
    EXPECT_EQ(form.size(), AtDensity(design.size, ppi));
    const std::pair<const char*, QWidget*> controls[] = {
        {"memoSource", form.MemoSource()},      {"memoDest", form.MemoDest()},
        {"Button1", form.OpenButton()},         {"cgBands", form.CgBands()},
        {"btnSimplify", form.SimplifyButton()}, {"Button2", form.ExitButton()},
    };
    for (const auto& [name, widget] : controls) {
        SCOPED_TRACE(name);
        EXPECT_EQ(widget->geometry(), AtDensity(design.Control(name), ppi));
    }
    // The two boxes touch whatever the density.
    EXPECT_EQ(form.MemoSource()->geometry().right() + 1, form.MemoDest()->geometry().left());
}

INSTANTIATE_TEST_SUITE_P(Densities, MainWindowScaling, ::testing::Values(120.0, 96.0, 144.0),
                         [](const auto& info) {
                             return "ppi" + std::to_string(static_cast<int>(info.param));
                         });

TEST(MainWindowScaling, PositionIsInTheScreensOwnPixels) {
    struct Case {
        double ratio;
        QPoint logical; // what Qt is asked for
    };
    // A place in screen pixels, at 100 %, 125 % and 150 %, the usual Windows settings, and 175 %.
    const QPoint design(476, 249);
    const Case cases[] = {
        {1.0, {476, 249}}, {1.25, {381, 199}}, {1.5, {317, 166}}, {1.75, {272, 142}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        const QPoint logical = TFormScaling::LogicalPosition(design, c.ratio);
        EXPECT_EQ(logical, c.logical);
        EXPECT_EQ(ScreenPixels(logical, c.ratio), design);
    }
    // Where no logical position lands exactly (odd pixels at 200 %), the nearest one is taken.
    const QPoint atTwo = ScreenPixels(TFormScaling::LogicalPosition(design, 2.0), 2.0);
    EXPECT_LE(std::abs(atTwo.x() - design.x()), 1);
    EXPECT_LE(std::abs(atTwo.y() - design.y()), 1);
}

// Run by the test list at the screen's own ratio and again at 125 % and 150 % (QT_SCALE_FACTOR).
TEST(MainWindowOnScreen, SizeScalesAndPositionStaysInScreenPixels) {
    TfrmMain form;
    form.show();
    QCoreApplication::processEvents();
    ASSERT_NE(form.windowHandle(), nullptr);
    const double ratio = form.windowHandle()->devicePixelRatio();
    if (const QString asked = qEnvironmentVariable("QT_SCALE_FACTOR"); !asked.isEmpty()) {
        ASSERT_EQ(ratio, asked.toDouble()) << "the scale factor did not reach the screen";
    }
    const double ratios[] = {1.0, 1.25, 1.5};
    ASSERT_NE(std::find(std::begin(ratios), std::end(ratios), ratio), std::end(ratios))
        << "no expectation for the ratio " << ratio;
    EXPECT_EQ(TFormScaling::ScreenPixelsPerInch(form), 96.0);
    EXPECT_EQ(ScreenPixels(form.pos(), ratio), Design().screenPosition);
    // Laid out at the logical 96 dots per inch, then multiplied by the ratio.
    EXPECT_EQ(ScreenPixels(form.size(), ratio), ScreenPixels(AtDensity(Design().size, 96), ratio));
}

TEST(MainWindowScaling, OffscreenScreenIs96AndTheWindowStartsScaledToIt) {
    const testing::FormDesign& design = Design();
    const QRect memoSource = AtDensity(design.Control("memoSource"), 96);
    TfrmMain form;
    EXPECT_EQ(TFormScaling::ScreenPixelsPerInch(form), 96.0);
    EXPECT_EQ(form.size(), AtDensity(design.size, 96));
    EXPECT_EQ(form.MemoSource()->geometry(), memoSource);
    // Scaling back and forth never accumulates rounding.
    form.ScaleTo(144);
    form.ScaleTo(96);
    EXPECT_EQ(form.MemoSource()->geometry(), memoSource);
}

TEST(MainWindowScaling, CheckBoxesSpreadEvenlyInsideTheFrame) {
    TfrmMain form;
    form.show();
    QCoreApplication::processEvents();
    TCheckGroup* group = form.CgBands();
    const QRect inside = group->contentsRect();
    const int margin = 5; // 6 design pixels at 96 per inch, rounded
    const QCheckBox* first = group->Item(0);
    const QCheckBox* last = group->Item(group->Count() - 1);
    EXPECT_EQ(first->geometry().left(), inside.left() + margin);
    EXPECT_EQ(first->geometry().top(), inside.top() + margin);
    EXPECT_EQ(last->geometry().bottom(), inside.bottom() - margin);
    int minHeight = INT_MAX, maxHeight = 0;
    for (int i = 0; i < group->Count(); ++i) {
        minHeight = std::min(minHeight, group->Item(i)->height());
        maxHeight = std::max(maxHeight, group->Item(i)->height());
        if (i > 0) {
            EXPECT_EQ(group->Item(i)->geometry().top(),
                      group->Item(i - 1)->geometry().bottom() + 1);
        }
    }
    EXPECT_LE(maxHeight - minHeight, 1);
}

TEST(MainWindow, ProgramFileAndFolderAreSetAtCreation) {
    TfrmMain form;
    const std::string expected =
        QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdString();
    EXPECT_EQ(ProgramFile, expected);
    EXPECT_EQ(ProgramFolder, ProgramFolderOf(expected));
    ASSERT_FALSE(ProgramFolder.empty());
    EXPECT_EQ(ProgramFolder.back(), QDir::separator().toLatin1());
}

// The icon is a resource of the program, written without file times; where Qt can draw SVG the
// windows take it (elsewhere they keep the program file's own icon).
TEST(MainWindow, IconResourceLoadsAndIsTheWindowsIconWhereSvgIsDrawn) {
    QFile icon(QStringLiteral(":/quillorn.svg"));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    EXPECT_TRUE(icon.readAll().contains("<svg"));
    if (QImageReader::supportedImageFormats().contains("svg")) {
        EXPECT_FALSE(TApplication::Instance()->windowIcon().isNull());
    }
}

} // namespace
} // namespace quillorn
