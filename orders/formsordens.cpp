/*
 * Maps each order form's class name to a factory that builds the form under the given owner, so
 * each form can be created from its name alone. The picture viewer's factory also loads the file
 * named in Parametro before returning the form, so Parametro has to be set before that form is
 * created.
 */
#include "formsordens.h"

#include "altexcsai.h"
#include "aparelho.h"
#include "fechaos.h"
#include "formregistry.h"
#include "imagem.h"
#include "ordem.h"
#include "pesqordem.h"
#include "rotinas.h"

void RegistraFormsOrdens()
{
    RegistraForm(QStringLiteral("TFrmOrdem"), [](QWidget* owner) { return new TFrmOrdem(owner); });
    RegistraForm(QStringLiteral("TFrmFechaOS"), [](QWidget* owner) { return new TFrmFechaOS(owner); });
    RegistraForm(QStringLiteral("TFrmPesqOrdem"), [](QWidget* owner) { return new TFrmPesqOrdem(owner); });
    RegistraForm(QStringLiteral("TFrmAparelho"), [](QWidget* owner) { return new TFrmAparelho(owner); });
    RegistraForm(QStringLiteral("TFrmAltExcSai"), [](QWidget* owner) { return new TFrmAltExcSai(owner); });
    // the picture viewer takes the file to show in Parametro
    RegistraForm(QStringLiteral("TFrmImagem"), [](QWidget* owner) {
        auto* f = new TFrmImagem(owner);
        f->carrega(Parametro);
        return f;
    });
}
