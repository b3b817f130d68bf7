#pragma once
// The options forms of the period reports: the period typed in two date
// edits, checked before the report runs, and the preview and print buttons.

#include "campodata.h"
#include "relatorio.h"

#include <QDate>
#include <QDialog>
#include <QString>

class QGroupBox;
class QToolButton;
class QVBoxLayout;

// A period typed as two dates.
struct Periodo {
    QDate inicial;
    QDate final;
    QString textoInicial; // as typed
    QString textoFinal;
};

// Checks the two typed dates; the message to show when they are not a
// period (empty when they are), `periodo` filled when they are.
QString ConferePeriodo(const QString& inicial, const QString& final, Periodo* periodo);

// Caption of the date messages of the options forms.
extern const QString kAtencaoRelatorio;

class TFrmOpcoesPeriodo : public QDialog {
    Q_OBJECT
public:
    TFrmOpcoesPeriodo(QWidget* owner, const QString& titulo, const QString& tituloPeriodo);

    QGroupBox* GbPeriodo;
    CampoData* EdInicial;
    CampoData* EdFinal;
    QToolButton* SbVisualiza;
    QToolButton* SbImprime;

    void SbVisualizaClick() { executa(relatorio::Saida::Visualizar); }
    void SbImprimeClick() { executa(relatorio::Saida::Imprimir); }

protected:
    // The layout between the period group and the buttons.
    QVBoxLayout* corpo() const { return corpo_; }
    // Takes the other options before the dates are checked.
    virtual void guardaOpcoes() {}
    // Checks made after the dates; false stops (the message is shown).
    virtual bool confereOpcoes() { return true; }
    // Creates the report form, runs it and releases it.
    virtual void emiteRelatorio(const Periodo& periodo, relatorio::Saida saida) = 0;

private:
    void executa(relatorio::Saida saida);
    QVBoxLayout* corpo_;
};
