#pragma once
// The main window as its .ui file draws it, read from the copy compiled into the window tests,
// so that the window's geometry is written in the .ui alone.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <map>

namespace quillorn::testing {

struct FormDesign {
    QPoint screenPosition; // where the window stands, in the screen's own pixels
    QSize size;            // at the design density, as every rectangle below
    std::map<QString, QRect> controls;

    // The named control's rectangle; throws when the design has no such control.
    QRect Control(const QString& name) const;
};

// Throws std::runtime_error saying what is missing or malformed.
FormDesign ReadFormDesign(const QString& uiFile = QStringLiteral(":/u_frmMain.ui"));

} // namespace quillorn::testing
