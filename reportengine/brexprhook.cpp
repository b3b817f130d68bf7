#include "brexprhook.h"

#include "brexpr.h"
#include "formatos.h"

#include <QDateTime>
#include <QGuiApplication>

namespace {
// When the program started: the global variables AppStartTime and
// AppStartDate.
const QDateTime startTime = QDateTime::currentDateTime();

TBREvaluatorFactory& factory()
{
    static TBREvaluatorFactory f;
    return f;
}

QString quoted(QString text) { return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }
} // namespace

TBREvEnvironment& globalEnvironment()
{
    static TBREvEnvironment env = [] {
        TBREvEnvironment e;
        e.SetVariable(QStringLiteral("AppStartTime"), quoted(formatos::TimeToStr(startTime.time())));
        e.SetVariable(QStringLiteral("AppStartDate"), quoted(formatos::DateToStr(startTime.date())));
        e.SetVariable(QStringLiteral("AppName"), quoted(QGuiApplication::applicationDisplayName()));
        return e;
    }();
    return env;
}

void setEvaluatorFactory(TBREvaluatorFactory f) { factory() = std::move(f); }

std::unique_ptr<TBREvaluatorBase> createEvaluator()
{
    if (factory())
        if (auto e = factory()())
            return e;
    return std::make_unique<TBREvaluator>();
}
