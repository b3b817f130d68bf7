/*
 * Keeps the process-wide evaluator factory and global environment as function-local statics, each
 * built on first use. createEvaluator asks an installed factory first and falls back to the
 * engine's own TBREvaluator when no factory is set or it returns null.
 */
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

} // namespace

TBREvEnvironment& globalEnvironment()
{
    // Filled once, on the first call; the two start texts come from startTime, fixed at static
    // initialisation.
    static TBREvEnvironment env = [] {
        TBREvEnvironment e;
        e.SetText(QStringLiteral("AppStartTime"), formatos::TimeToStr(startTime.time()));
        e.SetText(QStringLiteral("AppStartDate"), formatos::DateToStr(startTime.date()));
        e.SetText(QStringLiteral("AppName"), QGuiApplication::applicationDisplayName());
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
