#include "clipboard/clipboard.h"
#include "core/bands.h"
#include "core/errors.h"
#include "gui/application.h"
#include "gui/check_group.h"
#include "gui/memo.h"
#include "platform/os_clipboard.h"
#include "platform/os_file.h"
#include "support/gui_test_support.h"
#include "u_frmMain.h"
#include "windows/file_holder.h"
#include "windows/long_folder.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace quillorn {
namespace {

using testing::AnswerNextErrorBox;
using testing::SeenBox;
using testing::WhenModalAppears;

// The filter that lists every file: "*.*" on Windows, where it matches every name; "*" elsewhere.
#ifdef _WIN32
const QString AllFiles = QStringLiteral("All files (*.*)");
#else
const QString AllFiles = QStringLiteral("All files (*)");
#endif

const QString Choices = QStringLiteral("\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
                                       "Press Abort to kill the program.");

QString Clipboard() {
    return QGuiApplication::clipboard()->text();
}

class Commands : public ::testing::Test {
protected:
    explicit Commands(std::string programFile = ProgramFilePath())
        : form(nullptr, std::move(programFile)) {}

    void SetUp() override {
        QGuiApplication::clipboard()->setText(QStringLiteral("held before"));
        form.show();
    }

    // Pastes text into the source box the way a user would.
    void Paste(const QString& text) {
        form.MemoSource()->Clear();
        const QByteArray utf8 = text.toUtf8();
        form.MemoSource()->InsertText(std::string_view(utf8.constData(), utf8.size()));
    }
    void Tick(std::set<int> ticked) {
        for (int i = 0; i < form.CgBands()->Count(); ++i)
            form.CgBands()->SetChecked(i, ticked.count(i) != 0);
    }
    void PressSimplify() { QTest::mouseClick(form.SimplifyButton(), Qt::LeftButton); }
    void PressOpen() { QTest::mouseClick(form.OpenButton(), Qt::LeftButton); }
    QString Dest() const { return QString::fromUtf8(form.MemoDest()->SelectedTextCrLf()); }
    std::string DestText() const { return form.MemoDest()->TextUtf8(); }

    TfrmMain form;
};

// A small sweep, out of order, with lines in bands 0, 1, 2 and 8 and one in no band.
const QString Sweep = QStringLiteral("! measured at the feed point\r\n"
                                     "# Hz S RI R 50\r\n"
                                     "29700999 0.9 0.1\r\n"
                                     "7100000 0.5 0.5\r\n"
                                     "3500000 0.3 -0.3\r\n"
                                     "9000000 0.7 0.7\r\n"
                                     "5000000 0.4 0.4\r\n"
                                     "3800999 0.2\t-0.2\r\n");

TEST_F(Commands, SimplifyPutsBandsInTableOrderIntoTheBoxAndOnTheClipboard) {
    struct Case {
        const char* name;
        std::set<int> ticked;
        QString expected;
    };
    const QString header = "! measured at the feed point\r\n# Hz S RI R 50\r\n";
    const Case cases[] = {
        {"all",
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         header + "3500000 0.3 -0.3\r\n3800999 0.2\t-0.2\r\n5000000 0.4 0.4\r\n"
                  "7100000 0.5 0.5\r\n29700999 0.9 0.1\r\n"},
        {"some", {1, 8}, header + "5000000 0.4 0.4\r\n29700999 0.9 0.1\r\n"},
        {"none", {}, header},
    };
    Paste(Sweep);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tick(c.ticked);
        QGuiApplication::clipboard()->setText(QStringLiteral("held before"));
        PressSimplify();
        EXPECT_EQ(Clipboard(), c.expected);
        EXPECT_EQ(Dest(), c.expected);
        // The whole result is selected.
        EXPECT_EQ(form.MemoDest()->SelectionStart(), 0u);
        EXPECT_EQ(form.MemoDest()->SelectionEnd(), form.MemoDest()->Buffer().Size());
        // The source box is left as it was.
        EXPECT_TRUE(form.MemoSource()->SelectedTextCrLf().isEmpty());
        EXPECT_EQ(form.MemoSource()->TextUtf8(),
                  QString(Sweep).replace("\r\n", "\n").toStdString());
    }
}

TEST_F(Commands, PressingTwiceGivesTheSameResultAndEditsTakePart) {
    Paste(Sweep);
    PressSimplify();
    const QString first = Clipboard();
    PressSimplify();
    EXPECT_EQ(Clipboard(), first);
    EXPECT_EQ(Dest(), first);

    // Typed at the end of the source box.
    const std::size_t end = form.MemoSource()->Buffer().Size();
    form.MemoSource()->SetSelection(end, end);
    QTest::keyClicks(form.MemoSource(), "14000000 typed");
    PressSimplify();
    EXPECT_TRUE(Clipboard().endsWith("3500000 0.3 -0.3\r\n3800999 0.2\t-0.2\r\n5000000 0.4 0.4\r\n"
                                     "7100000 0.5 0.5\r\n14000000 typed\r\n29700999 0.9 0.1\r\n"))
        << Clipboard().toStdString();
}

TEST_F(Commands, ShortSourcesGiveEmptyHeaderLines) {
    struct Case {
        QString source, expected;
    };
    const Case cases[] = {
        {"", "\r\n\r\n"},
        {"only line", "only line\r\n\r\n"},
        {"only line\r\n", "only line\r\n\r\n"},
        {"h0\r\nh1", "h0\r\nh1\r\n"},
        {"h0\r\n\r\n", "h0\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        Paste(c.source);
        PressSimplify();
        EXPECT_EQ(Clipboard(), c.expected);
        EXPECT_EQ(Dest(), c.expected);
    }
}

TEST_F(Commands, CharactersPassUnchanged) {
    // No-break space, a character outside the basic plane, a tab and trailing blanks.
    const QString line = QString::fromUtf8("7000000 \xC2\xA0"
                                           "\xF0\x9F\x93\xA1 a\tb  ");
    const QString header = QString::fromUtf8("! \xF0\x9F\x93\xA1 antenna\r\n# Hz S RI R 50\r\n");
    Paste(header + line + "\r\n");
    PressSimplify();
    EXPECT_EQ(Clipboard(), header + line + "\r\n");
}

TEST_F(Commands, BadLineKeepsTheClipboardAndShowsThePartialResult) {
    Paste("h0\r\nh1\r\n3600000 a\r\n30000000 b\r\n3700000 c\r\nabc def\r\n3800000 d\r\n");
    SeenBox seen;
    AnswerNextErrorBox(seen, QMessageBox::Ok);
    PressSimplify();
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.text, "\"abc\" is an invalid integer." + Choices);
    EXPECT_EQ(Clipboard(), "held before");
    EXPECT_EQ(DestText(), "h0\nh1\n3600000 a\n3700000 c\n");

    // The window stays usable.
    Tick({});
    PressSimplify();
    EXPECT_EQ(Clipboard(), "h0\r\nh1\r\n");
}

// The clipboard shares the result with the result box instead of holding a copy: nothing the box
// does next may reach the clipboard.
TEST_F(Commands, TheResultStaysOnTheClipboardWhateverTheResultBoxDoesNext) {
    Paste(Sweep);
    Tick({1, 8});
    PressSimplify();
    const QString result = "! measured at the feed point\r\n# Hz S RI R 50\r\n"
                           "5000000 0.4 0.4\r\n29700999 0.9 0.1\r\n";
    ASSERT_EQ(Clipboard(), result);

    TMemo* dest = form.MemoDest();
    dest->SetSelection(0, 0);
    QTest::keyClicks(dest, "typed into the result ");
    EXPECT_EQ(Clipboard(), result);
    // Both boxes emptied, as Open src does first.
    dest->Clear();
    form.MemoSource()->Clear();
    EXPECT_EQ(Clipboard(), result);
    // A run that fails leaves the clipboard alone, and the box with the lines before the error.
    Paste("h0\r\nh1\r\n5000000 kept\r\nnot a number\r\n");
    SeenBox seen;
    AnswerNextErrorBox(seen, QMessageBox::Ok);
    PressSimplify();
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(DestText(), "h0\nh1\n5000000 kept\n");
    EXPECT_EQ(Clipboard(), result);
}

// ---- The copy that is checked ----

// A clipboard that another program keeps for `refusals` tries, then lets go.
struct HeldClipboard {
    int refusals;
    int tries = 0;
    bool operator()(const ClipboardText& text) {
        if (++tries <= refusals)
            return false;
        return PutTextOnClipboard(text, QClipboard::Clipboard);
    }
};

// The sweep pasted, bands 1 and 8 ticked, and the result box's copies going through a clipboard
// held for `refusals` tries.
class HeldClipboardCommands : public Commands {
protected:
    std::shared_ptr<HeldClipboard> PrepareHeldFor(int refusals) {
        Paste(Sweep);
        Tick({1, 8});
        auto held = std::make_shared<HeldClipboard>(HeldClipboard{refusals});
        form.MemoDest()->SetClipboardTry(
            [held](const ClipboardText& text) { return (*held)(text); });
        return held;
    }
    const QString expected = "! measured at the feed point\r\n# Hz S RI R 50\r\n"
                             "5000000 0.4 0.4\r\n29700999 0.9 0.1\r\n";
};

TEST_F(HeldClipboardCommands, ClipboardHeldForAMomentStillGetsTheResult) {
    const auto held = PrepareHeldFor(2);
    EXPECT_NO_THROW(form.btnSimplifyClick());
    EXPECT_EQ(held->tries, 3);
    EXPECT_EQ(Clipboard(), expected);
    EXPECT_EQ(Dest(), expected);
}

TEST_F(HeldClipboardCommands, ClipboardThatStaysHeldIsReportedAndTheResultStaysInTheBox) {
    const auto held = PrepareHeldFor(INT_MAX);
    const std::string systemText = os::ClipboardBusyText();
    ASSERT_FALSE(systemText.empty());
    const std::string message = "Unable to put the result on the clipboard: " + systemText;
    // The box adds a full stop unless the system's text ends in one.
    const QString shown = QString::fromStdString(message) + (message.back() == '.' ? "" : ".");

    try {
        form.btnSimplifyClick();
        ADD_FAILURE() << "no error for a clipboard that stayed held";
    } catch (const EClipboardError& e) {
        EXPECT_EQ(e.Message(), message);
    }
    // Tried again while waiting, and not for ever.
    EXPECT_GT(held->tries, 1);
    EXPECT_EQ(Clipboard(), "held before");
    EXPECT_EQ(Dest(), expected);

    // Through the button, as the user meets it: the box explains, the result stays.
    SeenBox seen;
    AnswerNextErrorBox(seen, QMessageBox::Ok);
    PressSimplify();
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.text, shown + Choices);
    EXPECT_EQ(Clipboard(), "held before");
    EXPECT_EQ(Dest(), expected);

    // Once the other program lets go, the next press copies.
    held->refusals = 0;
    PressSimplify();
    EXPECT_EQ(Clipboard(), expected);
}

#ifdef _WIN32
TEST_F(Commands, ASweepStillHeldByItsWriterIsRefusedAndNothingIsLost) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QDir::toNativeSeparators(dir.path() + "/being saved.s1p");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("! half\r\n# Hz S RI R 50\r\n3600000 1");
    }
    form.MemoSource()->SetTextUtf8("typed\n");
    form.MemoDest()->SetTextUtf8("old result\n");
    {
        const testing::FileHolder writer(path.toStdWString(), testing::FileHolder::Mode::Writing);
        try {
            form.LoadChosenFile(path);
            ADD_FAILURE() << "a file still being written was read";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), "Unable to open file \"" + path.toStdString() +
                                       "\": " + os::ErrorText(ERROR_SHARING_VIOLATION));
            std::cout << e.Message() << "\n";
        }
        EXPECT_TRUE(form.MemoSource()->Buffer().Empty());
        EXPECT_TRUE(form.MemoDest()->Buffer().Empty());
        EXPECT_EQ(Clipboard(), "held before");
    }
    // Once the writer has let go, the same file opens.
    form.LoadChosenFile(path);
    EXPECT_EQ(form.MemoSource()->TextUtf8(), "! half\n# Hz S RI R 50\n3600000 1");
}

TEST_F(Commands, ASweepDeeperThanTheOldPathLimitLoads) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    testing::LongFolder folder(QDir::toNativeSeparators(base.path()).toStdWString());
    const QString path = QString::fromStdWString(
        folder.Write(L"dipole 20m.s1p", "! long\r\n# Hz S RI R 50\r\n14100000 1 2\r\n"));
    std::cout << "path of " << path.size() << " characters\n";
    ASSERT_GT(path.size(), 300);
    form.LoadChosenFile(path);
    EXPECT_EQ(form.MemoSource()->TextUtf8(), "! long\n# Hz S RI R 50\n14100000 1 2\n");
    PressSimplify();
    EXPECT_EQ(Clipboard(), "! long\r\n# Hz S RI R 50\r\n14100000 1 2\r\n");

    // The message names the file as it was chosen, without the form the system was given.
    const QString missing = path + ".missing";
    try {
        form.LoadChosenFile(missing);
        ADD_FAILURE() << "a missing file loaded";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Unable to open file \"" + missing.toStdString() +
                                   "\": " + os::ErrorText(ERROR_FILE_NOT_FOUND));
    }
}
#endif

// ---- Opening a file ----

// A folder of its own for the program, made before the window that is told it runs from there.
struct ProgramHome {
    QTemporaryDir home;
};

class OpenCommand : protected ProgramHome, public Commands {
protected:
    OpenCommand() : Commands(QDir::toNativeSeparators(home.path() + "/quillorn").toStdString()) {}

    void SetUp() override {
        Commands::SetUp();
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir(home.path()).mkdir("S1P files"));
    }

    QString Folder() const { return home.path() + "/S1P files"; }
    void Write(const QString& name, const QByteArray& bytes) {
        QFile file(Folder() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // What the dialog looked like when it came up.
    struct SeenDialog {
        bool seen = false;
        QString title, directory, fileField, selectedFilter;
        QStringList filters;
    };
    // Answers the next open dialog as a user would: types `name` into the file-name field and
    // accepts (when empty, cancels).
    void AnswerDialog(SeenDialog& seen, const QString& name) {
        WhenModalAppears<QFileDialog>([&seen, name](QFileDialog* dialog) {
            seen.seen = true;
            seen.title = dialog->windowTitle();
            seen.directory = dialog->directory().absolutePath();
            seen.filters = dialog->nameFilters();
            seen.selectedFilter = dialog->selectedNameFilter();
            auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (field != nullptr)
                seen.fileField = field->text();
            if (name.isEmpty() || field == nullptr) {
                dialog->reject();
                return;
            }
            field->setText(name);
            static_cast<QDialog*>(dialog)->accept(); // what Enter in the name field does
        });
    }
};

TEST_F(OpenCommand, LoadsTheChosenFileIntoTheSourceBoxAndEmptiesTheResult) {
    Write("dipole.s1p", "! a\r\n# Hz S RI R 50\r\n3600000 1 2\n7100000 3 4\r9000000 5 6\r\n");
    form.MemoDest()->SetTextUtf8("old result\n");
    SeenDialog seen;
    AnswerDialog(seen, "dipole.s1p");
    PressOpen();
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.title, "Open existing file");
    EXPECT_EQ(seen.directory, QDir(Folder()).absolutePath());
    EXPECT_EQ(seen.filters, QStringList({"S1p files (*.s1p)", AllFiles}));
    EXPECT_EQ(seen.selectedFilter, "S1p files (*.s1p)");
    EXPECT_EQ(form.MemoSource()->TextUtf8(),
              "! a\n# Hz S RI R 50\n3600000 1 2\n7100000 3 4\n9000000 5 6\n");
    EXPECT_EQ(form.MemoDest()->TextUtf8(), "");

    // The loaded text simplifies like typed text; the last name is offered again.
    Tick({0});
    PressSimplify();
    EXPECT_EQ(Clipboard(), "! a\r\n# Hz S RI R 50\r\n3600000 1 2\r\n");
    SeenDialog again;
    AnswerDialog(again, QString());
    PressOpen();
    ASSERT_TRUE(again.seen);
    EXPECT_EQ(again.fileField, "dipole.s1p");
}

TEST_F(OpenCommand, Utf16FileShowsAsOrdinaryText) {
    const QString text = QString::fromUtf8("! \xF0\x9F\x93\xA1\r\n# Hz\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    Write("utf16.s1p", bytes);
    SeenDialog seen;
    AnswerDialog(seen, "utf16.s1p");
    PressOpen();
    EXPECT_EQ(form.MemoSource()->TextUtf8(), "! \xF0\x9F\x93\xA1\n# Hz\n");
}

TEST_F(OpenCommand, EveryCharacterOfALoadedFileReachesTheClipboardInsideItsLine) {
    // Characters that other text boxes take for breaks or change on the way out.
    const char* const special[] = {
        "\xE2\x80\xA8", "\xE2\x80\xA9", "\xC2\x85", "\xC2\xA0", "\t", "\v", "\f", "\xEF\xB7\x90",
    };
    for (const char* c : special) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c)));
        const std::string s(c);
        Write("special.s1p", QByteArray::fromStdString("! a" + s + "b\r\n# Hz" + s +
                                                       "\r\n7000000 x" + s + "y\r\n"));
        SeenDialog seen;
        AnswerDialog(seen, "special.s1p");
        PressOpen();
        EXPECT_EQ(form.MemoSource()->TextUtf8(),
                  "! a" + s + "b\n# Hz" + s + "\n7000000 x" + s + "y\n");
        EXPECT_EQ(form.MemoSource()->Lines().Count(), 3u);
        PressSimplify();
        EXPECT_EQ(Clipboard(), QString::fromStdString("! a" + s + "b\r\n# Hz" + s +
                                                      "\r\n7000000 x" + s + "y\r\n"));
    }
}

TEST_F(OpenCommand, SweepFilterShowsEveryLetterCaseAndAllFilesShowsNamesWithoutADot) {
    Write("lower.s1p", "");
    Write("UPPER.S1P", "");
    Write("notes.txt", "");
    Write("README", "");
    std::map<QString, QStringList> listed;
    WhenModalAppears<QFileDialog>([&listed](QFileDialog* dialog) {
        auto* view = dialog->findChild<QListView*>("listView");
        if (view == nullptr) {
            dialog->reject();
            return;
        }
        const auto names = [view] {
            QStringList shown;
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row)
                shown << view->model()->index(row, 0, root).data().toString();
            shown.sort();
            return shown;
        };
        // The folder is read in the background: wait until the sweeps are listed, then switch.
        const QStringList filters = dialog->nameFilters();
        (void)QTest::qWaitFor([&] { return names().size() >= 2; }, 5000);
        listed[filters.value(0)] = names();
        dialog->selectNameFilter(filters.value(1));
        (void)QTest::qWaitFor([&] { return names().size() >= 4; }, 5000);
        listed[filters.value(1)] = names();
        dialog->reject();
    });
    PressOpen();
    EXPECT_EQ(listed["S1p files (*.s1p)"], QStringList({"UPPER.S1P", "lower.s1p"}));
#ifdef _WIN32
    // Qt's own dialog matches "*.*" literally and leaves out names without a dot; Windows' dialog,
    // the one the program shows there, lists them.
    EXPECT_EQ(listed[AllFiles], QStringList({"UPPER.S1P", "lower.s1p", "notes.txt"}));
#else
    EXPECT_EQ(listed[AllFiles], QStringList({"README", "UPPER.S1P", "lower.s1p", "notes.txt"}));
#endif
}

TEST_F(OpenCommand, CancelChangesNothing) {
    Paste("source text");
    form.MemoDest()->SetTextUtf8("result text");
    Tick({2, 4});
    SeenDialog seen;
    AnswerDialog(seen, QString());
    PressOpen();
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(form.MemoSource()->TextUtf8(), "source text");
    EXPECT_EQ(form.MemoDest()->TextUtf8(), "result text");
    for (int i = 0; i < form.CgBands()->Count(); ++i)
        EXPECT_EQ(form.CgBands()->Checked(i), i == 2 || i == 4) << i;
}

TEST_F(OpenCommand, MissingFileIsReportedAndLeavesBothBoxesEmpty) {
    Paste("source text");
    form.MemoDest()->SetTextUtf8("result text");
    SeenDialog dialog;
    SeenBox box;
    AnswerDialog(dialog, "missing.s1p"); // the folder it opened in is where the name is looked for
    AnswerNextErrorBox(box, QMessageBox::Ok);
    PressOpen();
    ASSERT_TRUE(dialog.seen);
    ASSERT_TRUE(box.seen);
    const QString full = QDir::toNativeSeparators(QDir(Folder()).absoluteFilePath("missing.s1p"));
#ifdef _WIN32
    const int notFound = 2; // ERROR_FILE_NOT_FOUND
#else
    const int notFound = ENOENT;
#endif
    QString message =
        "Unable to open file \"" + full + "\": " + QString::fromStdString(os::ErrorText(notFound));
    if (!message.endsWith(u'.'))
        message += u'.';
    EXPECT_EQ(box.text, message + Choices);
    EXPECT_EQ(form.MemoSource()->TextUtf8(), "");
    EXPECT_EQ(form.MemoDest()->TextUtf8(), "");
}

TEST_F(OpenCommand, FolderMissingOpensElsewhereWithoutAMessage) {
    ASSERT_TRUE(QDir(Folder()).removeRecursively());
    SeenDialog seen;
    AnswerDialog(seen, QString());
    PressOpen();
    ASSERT_TRUE(seen.seen); // the dialog itself came up, with no error box before it
    EXPECT_NE(seen.directory, QDir(Folder()).absolutePath());
}

} // namespace
} // namespace quillorn
