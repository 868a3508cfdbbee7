#include "gui/open_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace quillorn {

TOpenDialog::TOpenDialog(QObject* parent) : QObject(parent) {}

QStringList TOpenDialog::NameFilters() const {
    QStringList filters;
    const QStringList parts = Filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
#ifndef Q_OS_WIN
        // In Windows' own dialog "*.*" means every file; elsewhere names need not have a dot.
        for (QString& pattern : patterns) {
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
#endif
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(u' '));
    }
    return filters;
}

bool TOpenDialog::Execute(QWidget* owner) {
    QFileDialog dialog(owner, Title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The chosen file need not exist; opening it reports the failure.
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog lists names case-insensitively, so "*.s1p" also shows instruments' ".S1P".
    const QStringList filters = NameFilters();
    dialog.setNameFilters(filters);
    if (FilterIndex >= 1 && FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[FilterIndex - 1]);
    if (!InitialDir.isEmpty() && QFileInfo(InitialDir).isDir())
        dialog.setDirectory(InitialDir);
    if (!FileName.isEmpty())
        dialog.selectFile(QFileInfo(FileName).fileName());

    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    FileName = QDir::toNativeSeparators(chosen.first());
    const int index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    if (index >= 0)
        FilterIndex = index + 1;
    return true;
}

} // namespace quillorn
