/*
 * Turns a .ui file into rectangles in one forward pass over its XML. ReadFormDesign keeps the
 * names of the open widgets on a stack, so a property belongs to the innermost one, and
 * ReadNumbers reads that property's value from the same reader before the pass goes on. The checks
 * after the pass throw, so a design that is returned has a size, a screen position and at least
 * one control.
 */
#include "form_design.h"

#include <QFile>
#include <QXmlStreamReader>

#include <stdexcept>
#include <vector>

namespace quillorn::testing {
namespace {

// Number dereferences its iterator after calling this for a missing key, so it must never return.
[[noreturn]] void Fail(const QString& uiFile, const QString& what) {
    throw std::runtime_error((uiFile + QStringLiteral(": ") + what).toStdString());
}

// The integers inside a property's value, by element name: x, y, width, height of a <rect>.
std::map<QString, int> ReadNumbers(QXmlStreamReader& xml, const QString& uiFile) {
    std::map<QString, int> numbers;
    if (!xml.readNextStartElement())
        return numbers;
    // Stops at the value's own end tag, since readElementText has consumed each child's; a key
    // given twice keeps the later number.
    while (xml.readNextStartElement()) {
        const QString key = xml.name().toString();
        const QString text = xml.readElementText();
        bool ok = false;
        numbers[key] = text.toInt(&ok);
        if (!ok)
            Fail(uiFile, QStringLiteral("\"%1\" in <%2> is not an integer").arg(text, key));
    }
    return numbers;
}

int Number(const std::map<QString, int>& numbers, const char* key, const QString& uiFile,
           const QString& where) {
    const auto found = numbers.find(QString::fromLatin1(key));
    if (found == numbers.end())
        Fail(uiFile, QStringLiteral("%1 has no %2").arg(where, QLatin1String(key)));
    return found->second;
}

} // namespace

QRect FormDesign::Control(const QString& name) const {
    const auto found = controls.find(name);
    if (found == controls.end())
        throw std::runtime_error(
            QStringLiteral("the design has no control %1").arg(name).toStdString());
    return found->second;
}

FormDesign ReadFormDesign(const QString& uiFile) {
    QFile file(uiFile);
    if (!file.open(QIODevice::ReadOnly))
        Fail(uiFile, QStringLiteral("cannot be read"));
    QXmlStreamReader xml(&file);
    FormDesign design;
    bool hasSize = false, hasPosition = false;
    std::vector<QString> widgets; // the open <widget> elements, the form first
    while (!xml.atEnd()) {
        xml.readNext();
        // Popping at the end tag makes the enclosing widget current again, so properties written
        // after a nested widget still go to the right one.
        if (xml.isEndElement() && xml.name() == u"widget") {
            widgets.pop_back();
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"widget") {
            widgets.push_back(xml.attributes().value(QStringLiteral("name")).toString());
            continue;
        }
        if (xml.name() != u"property" || widgets.empty())
            continue;
        const QString property = xml.attributes().value(QStringLiteral("name")).toString();
        // The reference stays valid because the stack changes only in the branches above, which
        // continue.
        const QString& widget = widgets.back();
        const bool isForm = widgets.size() == 1;
        const QString where = QStringLiteral("%1's %2").arg(widget, property);
        if (property == u"geometry") {
            const auto n = ReadNumbers(xml, uiFile);
            const QRect rect(Number(n, "x", uiFile, where), Number(n, "y", uiFile, where),
                             Number(n, "width", uiFile, where), Number(n, "height", uiFile, where));
            // The form must give x and y too, but only its size is kept; where it stands comes
            // from screenPosition.
            if (isForm) {
                design.size = rect.size();
                hasSize = true;
            } else {
                design.controls[widget] = rect;
            }
        } else if (property == u"screenPosition" && isForm) {
            const auto n = ReadNumbers(xml, uiFile);
            design.screenPosition = {Number(n, "x", uiFile, where), Number(n, "y", uiFile, where)};
            hasPosition = true;
        }
    }
    // atEnd is also true after a parse error, so this comes before the checks for missing parts,
    // which would otherwise blame the wrong thing.
    if (xml.hasError())
        Fail(uiFile, QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString()));
    if (!hasSize)
        Fail(uiFile, QStringLiteral("the form has no geometry"));
    if (!hasPosition)
        Fail(uiFile, QStringLiteral("the form has no screenPosition"));
    if (design.controls.empty())
        Fail(uiFile, QStringLiteral("the form has no controls"));
    return design;
}

} // namespace quillorn::testing
