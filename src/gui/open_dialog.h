#pragma once
// The open-file dialog: settings kept between showings, the dialog itself made for each showing.

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace quillorn {

class TOpenDialog : public QObject {
    Q_OBJECT
public:
    explicit TOpenDialog(QObject* parent = nullptr);

    QString Title = QStringLiteral("Open existing file");
    // Pairs of caption and patterns, "caption|patterns|caption|patterns", patterns split by ';'.
    QString Filter;
    int FilterIndex = 1; // 1-based, the choice selected when the dialog opens
    QString InitialDir;
    QString FileName; // the chosen file's full name; offered again at the next showing

    // Shows the dialog modally over `owner`; true when the user pressed OK.
    bool Execute(QWidget* owner);

    // The Qt name filters for Filter, e.g. "S1p files (*.s1p)".
    QStringList NameFilters() const;
};

} // namespace quillorn
