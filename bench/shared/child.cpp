/*
 * Starts this executable again, or cat, waits without a time limit and turns the outcome into
 * numbers. Print writes the line format that Child parses from the child's standard output, so the
 * two must change together; At then looks values up in the map Child returns. Child and At end the
 * process with code 1 on failure, while CatSeconds returns -1 and leaves the decision to its
 * caller.
 */
#include "shared/child.h"

#include "shared/timing.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace quillorn::bench {

void Print(const char* name, double value) {
    std::printf("%s %.6f\n", name, value);
}

Figures Child(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed (%d)\n", programName.c_str(),
                     args.join(' ').toUtf8().constData(), p.exitCode());
        std::exit(1);
    }
    Figures figures;
    std::istringstream out(p.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(out, line);) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        // A repeated name adds to its earlier values: "t 1 2" and then "t 3" give 1, 2, 3. Reading
        // stops at the first word that is not a number.
        std::vector<double>& values = figures[name];
        for (double x; fields >> x;)
            values.push_back(x);
    }
    return figures;
}

double At(const Figures& f, const char* name, std::size_t i) {
    const auto it = f.find(name);
    if (it == f.end() || it->second.size() <= i) {
        std::fprintf(stderr, "%s: no figure %s\n", programName.c_str(), name);
        std::exit(1);
    }
    return it->second[i];
}

double CatSeconds(const QString& path) {
    std::vector<double> times;
    for (int r = 0; r < 5; ++r) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        const auto start = Clock::now();
        p.start(QStringLiteral("cat"), {path});
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return -1;
        times.push_back(Seconds(Clock::now() - start));
    }
    return Median(times);
}

} // namespace quillorn::bench
