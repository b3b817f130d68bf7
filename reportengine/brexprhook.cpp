#include "brexprhook.h"

namespace {
class NoEvaluator : public TBREvaluatorBase {
public:
    void Prepare(const QString&, const TBRDataSetList&, TBREvEnvironment*) override { prepared_ = true; }
    void Unprepare() override { prepared_ = false; }
    bool Prepared() const override { return prepared_; }
    TBREvResult Value() override { return TBREvResult::ofError(QStringLiteral("No expression evaluator installed")); }
    bool IsAggregate() const override { return false; }
    void UpdateAggregates() override {}
    void Reset() override {}

private:
    bool prepared_ = false;
};

TBREvaluatorFactory& factory()
{
    static TBREvaluatorFactory f;
    return f;
}
} // namespace

TBREvEnvironment& globalEnvironment()
{
    static TBREvEnvironment env;
    return env;
}

void setEvaluatorFactory(TBREvaluatorFactory f) { factory() = std::move(f); }

std::unique_ptr<TBREvaluatorBase> createEvaluator()
{
    if (factory())
        if (auto e = factory()())
            return e;
    return std::make_unique<NoEvaluator>();
}
