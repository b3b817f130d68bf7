#pragma once
// Options of the two order listings: the period of entry dates and the
// concluded flag or the status.

#include "opcoesperiodo.h"

class GrupoOpcoes;

class TFrmGerRelOS : public TFrmOpcoesPeriodo {
    Q_OBJECT
public:
    explicit TFrmGerRelOS(QWidget* owner = nullptr);
    GrupoOpcoes* RgConcluido;
    // The filter of the last report asked for ("SIM", "NAO", "TODOS").
    static QString filtro();

protected:
    void guardaOpcoes() override;
    void emiteRelatorio(const Periodo& periodo, relatorio::Saida saida) override;
};

class TFrmGerStaOs : public TFrmOpcoesPeriodo {
    Q_OBJECT
public:
    explicit TFrmGerStaOs(QWidget* owner = nullptr);
    GrupoOpcoes* RgConcluido;
    // The status of the last report asked for.
    static QString filtro();

protected:
    void guardaOpcoes() override;
    void emiteRelatorio(const Periodo& periodo, relatorio::Saida saida) override;
};
