/*
 * Registers eight forms (clients, technicians, cash registers, payment forms, the cash-book
 * entries and their searches) under their class names. Each entry has a factory that creates the
 * form with the given owner widget.
 */
#include "formscadastros.h"

#include "cadcaixa.h"
#include "cliente.h"
#include "formregistry.h"
#include "fpagto.h"
#include "pesqcli.h"
#include "pesqmovcaixa.h"
#include "pesqtecnico.h"
#include "regmovcaixa.h"
#include "tecnico.h"

void RegistraFormsCadastros()
{
    RegistraForm("TFrmRegMovCaixa", [](QWidget* owner) { return new TFrmRegMovCaixa(owner); });
    RegistraForm("TFrmPesqMovCaixa", [](QWidget* owner) { return new TFrmPesqMovCaixa(owner); });
    RegistraForm("TFrmCliente", [](QWidget* owner) { return new TFrmCliente(owner); });
    RegistraForm("TFrmPesquisa", [](QWidget* owner) { return new TFrmPesquisa(owner); });
    RegistraForm("TFrmTecnico", [](QWidget* owner) { return new TFrmTecnico(owner); });
    RegistraForm("TFrmPesqTecnico", [](QWidget* owner) { return new TFrmPesqTecnico(owner); });
    RegistraForm("TFrmCadCaixa", [](QWidget* owner) { return new TFrmCadCaixa(owner); });
    RegistraForm("TFrmFormaPagto", [](QWidget* owner) { return new TFrmFormaPagto(owner); });
}
