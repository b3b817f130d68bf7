// ordemservico: service orders for repair and technical-assistance shops.

#include "aplicacao.h"
#include "bancoini.h"
#include "database.h"
#include "inifile.h"
#include "principal.h"
#include "rawprint.h"
#include "rotinas.h"
#include "splash.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QTranslator>
#include <cstdio>

#include "formsapp.h"
#ifdef OS_HAVE_REGISTRIES
#include "formscadastros.h"
#endif
#ifdef OS_HAVE_ORDERS
#include "formsordens.h"
#endif
#ifdef OS_HAVE_REPORTS
#include "formsrelatorios.h"
#endif
#ifdef OS_HAVE_REPORTENGINE
#include "brpreview.h"
#endif

namespace {

// Writes the settings file when needed and creates the database it names
// when that file does not exist yet (used by run.sh before the first start).
int garanteBanco(const QString& script)
{
    try {
        BancoIni ini;
        ini.Inicializa();
    } catch (const IniError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    const bool remoto = Caminho.contains(QLatin1String(":/")) && !Caminho.startsWith(QLatin1Char('/'));
    std::printf("Arquivo de configuração: %s\nBanco de dados: %s\n", qPrintable(CaminhoBancoIni()), qPrintable(Caminho));
    if (remoto || QFileInfo::exists(Caminho))
        return 0;
    const int rc = QProcess::execute(script, {Caminho});
    return rc == 0 ? 0 : 1;
}

void registraForms()
{
#ifdef OS_HAVE_REPORTENGINE
    // Report previews open in the report engine's preview window.
    BRInstallStandardPreview();
#endif
    RegistraFormsApp();
#ifdef OS_HAVE_REGISTRIES
    RegistraFormsCadastros();
#endif
#ifdef OS_HAVE_ORDERS
    RegistraFormsOrdens();
#endif
#ifdef OS_HAVE_REPORTS
    RegistraFormsRelatorios();
#endif
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--ensure-database") {
        QCoreApplication core(argc, argv);
        return garanteBanco(QString::fromLocal8Bit(argv[2]));
    }

    Aplicacao app(argc, argv);
    // The standard dialogs (printer set-up, file dialogs, standard buttons)
    // speak the program's language.
    QTranslator qtTraducao;
    if (qtTraducao.load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        Aplicacao::installTranslator(&qtTraducao);
    // Text printers: ports bound to spooler queues in the settings file.
    rawprint::setSettingsFile(CaminhoBancoIni());
    auto* splash = new TFrmSplash;
    splash->show();
    splash->repaint();
    Aplicacao::processEvents();

    registraForms();
    TFrmPrincipal principal;
    try {
        principal.FormCreate();
        Aplicacao::InstalaSinais();
    } catch (const DbError& e) {
        delete splash;
        Aplicacao::MostraExcecao(e.message());
        return 1;
    } catch (const IniError& e) {
        delete splash;
        Aplicacao::MostraExcecao(e.message());
        return 1;
    }
    splash->hide();
    delete splash;
    principal.showMaximized(); // runs the login
    if (Aplicacao::Encerrado())
        return Conexao().isOpen() ? 0 : 1; // ended from the login, before the event loop
    return app.exec();
}
