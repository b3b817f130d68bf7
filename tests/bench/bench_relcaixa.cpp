// The cash report of bench_scale (its header cannot share a unit with the
// cash movement search's).
#include "relcaixa.h"
#include "campodata.h"

#include <QElapsedTimer>
#include <functional>

void medeRelatorioCaixa(const QDate& inicial, const QDate& final, int& paginas,
                        const std::function<void(const QString&, double)>& mostra,
                        const std::function<void()>& inicio)
{
    TFrmGerRelCaixa f;
    f.DtaIni->setDate(inicial);
    f.DtaFim->setDate(final);
    paginas = 0;
    inicio();
    QElapsedTimer t;
    t.start();
    f.SbVisualizaClick();
    mostra(QStringLiteral("cash movements of the month"), double(t.nsecsElapsed()) / 1e6);
}
