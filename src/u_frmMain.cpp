#include "u_frmMain.h"

#include "core/bands.h"
#include "core/line_filter.h"
#include "core/program_path.h"
#include "core/text_sink.h"
#include "gui/application.h"
#include "gui/busy_cursor.h"
#include "gui/source_text.h"
#include "text/text_buffer.h"

#include <QCheckBox>
#include <QScreen>
#include <QWindow>

#include <optional>
#include <utility>

namespace quillorn {

std::string ProgramFile;
std::string ProgramFolder;

namespace {

// Texts above this size get the wait cursor while a command works on them.
constexpr std::size_t LargeText = 1 << 20;

} // namespace

TfrmMain::TfrmMain(QWidget* parent, std::string programFile)
    : QWidget(parent), odSrcFile(new TOpenDialog(this)), programFile_(std::move(programFile)) {
    setupUi(this);
    QStringList captions;
    for (const TBand& band : Bands)
        captions << QString::fromUtf8(band.Caption.data(),
                                      static_cast<qsizetype>(band.Caption.size()));
    cgBands->AddItems(captions);
    FixTabOrder();

    odSrcFile->setObjectName(QStringLiteral("odSrcFile"));
    odSrcFile->Filter = QStringLiteral("S1p files|*.s1p|All files|*.*");
    odSrcFile->FilterIndex = 1;
    odSrcFile->InitialDir = QStringLiteral(".\\S1P files"); // replaced before every showing

    scaling_.Capture(*this);
    PlaceOnScreen();
    ConnectHandlers();

    FormCreate();
    RescaleToScreen();
}

void TfrmMain::FixTabOrder() {
    // The check boxes come after the form's own tab order was set; slot them in at the group.
    QWidget* previous = Button1;
    for (int i = 0; i < cgBands->Count(); ++i) {
        setTabOrder(previous, cgBands->Item(i));
        previous = cgBands->Item(i);
    }
    setTabOrder(previous, btnSimplify);
    setTabOrder(btnSimplify, Button2);
}

void TfrmMain::ConnectHandlers() {
    TApplication* app = TApplication::Instance();
    connect(Button1, &QPushButton::clicked, this, app->Guarded([this] { Button1Click(); }));
    connect(btnSimplify, &QPushButton::clicked, this, app->Guarded([this] { btnSimplifyClick(); }));
    connect(Button2, &QPushButton::clicked, this, app->Guarded([this] { Button2Click(); }));
}

void TfrmMain::ScaleTo(double pixelsPerInch) {
    scaling_.Apply(*this, pixelsPerInch);
}

void TfrmMain::RescaleToScreen() {
    ScaleTo(TFormScaling::ScreenPixelsPerInch(*this));
}

void TfrmMain::PlaceOnScreen() {
    // uic gives a top-level form only its size; the .ui carries the place on screen in the form's
    // screenPosition, in the screen's own pixels and never scaled.
    move(TFormScaling::LogicalPosition(property("screenPosition").toPoint(),
                                       TFormScaling::DevicePixelRatio(*this)));
}

void TfrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (screenHooked_ || windowHandle() == nullptr)
        return;
    screenHooked_ = true;
    // Rescale from the design geometry whenever the window lands on a screen of another density.
    const auto follow = [this](QScreen* screen) {
        if (screen != nullptr)
            connect(screen, &QScreen::logicalDotsPerInchChanged, this, &TfrmMain::RescaleToScreen,
                    Qt::UniqueConnection);
    };
    connect(windowHandle(), &QWindow::screenChanged, this, [this, follow](QScreen* screen) {
        follow(screen);
        RescaleToScreen();
    });
    follow(windowHandle()->screen());
    // The screen is known for sure only now; the window is not on it yet.
    PlaceOnScreen();
    RescaleToScreen();
}

void TfrmMain::FormCreate() {
    for (int i = 0; i < cgBands->Count(); ++i)
        cgBands->SetChecked(i, true);
    memoSource->Clear();
    memoDest->Clear();
    ProgramFile = programFile_;
    ProgramFolder = std::string(ProgramFolderOf(ProgramFile));
}

void TfrmMain::Button1Click() {
    odSrcFile->InitialDir = QString::fromStdString(ProgramFolder) + QStringLiteral("S1P files");
    if (!odSrcFile->Execute(this))
        return;
    LoadChosenFile(odSrcFile->FileName);
}

void TfrmMain::LoadChosenFile(const QString& fileName) {
    memoSource->Clear();
    memoDest->Clear();
    // The wait cursor shows as soon as the file's size is known, before the read.
    std::optional<TBusyCursor> busy;
    memoSource->SetLoadedText(LoadSourceText(fileName.toStdString(), [&busy](std::uint64_t size) {
        if (size > LargeText)
            busy.emplace(true);
    }));
}

void TfrmMain::btnSimplifyClick() {
    memoDest->Clear();
    const TextBuffer& lines = memoSource->Lines();
    const TBusyCursor busy(lines.Size() > LargeText);
    TextSink result;
    // Room for the largest possible result (every line kept, the two header lines added): the
    // pages are taken only as the result fills them, and the result never moves while it grows,
    // which would hold it twice for a moment.
    result.text.reserve(lines.Size() + 2);
    try {
        SimplifyLines(lines, *cgBands, result);
    } catch (...) {
        // The box shows what was accepted before the bad line; the error goes on to be reported.
        memoDest->SetTextUtf8(std::move(result.text));
        throw;
    }
    memoDest->SetTextUtf8(std::move(result.text));
    memoDest->SelectAll();
    memoDest->CopySelectionToClipboard();
}

void TfrmMain::Button2Click() {
    TApplication::Instance()->Terminate();
}

} // namespace quillorn
