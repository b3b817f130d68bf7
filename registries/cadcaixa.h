#pragma once
// Cash registers (CAIXA), one per terminal: the cash movement form finds the
// register of its terminal here.

#include "formcadastro.h"

class TFrmCadCaixa : public FormCadastro {
    Q_OBJECT
public:
    explicit TFrmCadCaixa(QWidget* owner);

protected:
    QWidget* campoFoco(bool inclusao) override;
    bool verificaCampos() override;
    bool antesDeGravar(Transaction& tr) override;
    Pergunta confirmacaoExclusao() override;

private:
    QLineEdit* EdCaixa = nullptr;
    QLineEdit* EdTerminal = nullptr;
};
