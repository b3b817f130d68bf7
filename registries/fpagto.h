#pragma once
// Payment forms (FORMA_PAGTO): their descriptions label cash movements and
// the daily totals.

#include "formcadastro.h"

class TFrmFormaPagto : public FormCadastro {
    Q_OBJECT
public:
    explicit TFrmFormaPagto(QWidget* owner);

protected:
    QWidget* campoFoco(bool inclusao) override;
    bool verificaCampos() override;
    Pergunta confirmacaoExclusao() override;

private:
    QLineEdit* edCodigo = nullptr;
    QLineEdit* edDescricao = nullptr;
};
